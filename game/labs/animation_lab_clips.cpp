// The animation lab's skins and clip list: the rig rebuilt for a skin with that skin's library, the
// clip list in its fixed order with Russian titles, selecting a clip with the art overlays it needs,
// the baked unarmed run and the lab's own new clips.
#include <algorithm>
#include <cstdio>

#include "engine/render/sprite2d.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/spin_box.h"
#include "game/labs/animation_lab.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/item_throw.h"
#include "game/rig/march.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"

namespace qrv::labs {

namespace {

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, or the loop would find a match
// at each position and not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Direct children only, in child order. The callers rely on that order: fit_free_hand takes the
// first two as sleeve and glove, and select_clip takes the last one. A null bone gives an empty
// list.
std::vector<Sprite2D*> sprites_of(Node* bone) {
    std::vector<Sprite2D*> out;
    if (!bone) return out;
    for (Node* child : bone->get_children())
        if (auto* sprite = dynamic_cast<Sprite2D*>(child)) out.push_back(sprite);
    return out;
}

}  // namespace

// A rig built from manual parts starts on the first rifle clip; any other rig, or no rig yet,
// starts on "idle".
std::string AnimationLab::default_clip() const {
    return rig && rig->uses_manual_parts ? std::string(rig::Rifle::FIRST_CLIP) : "idle";
}

// Two passes: the known ids in CLIP_ORDER's order, skipping those the library lacks, then whatever
// else the library holds in its own iteration order. An id is listed once, since the second pass
// drops those found in CLIP_ORDER.
std::vector<std::string> AnimationLab::clip_list(const rig::ClipLibrary& library) {
    std::vector<std::string> out;
    for (std::string_view id : CLIP_ORDER)
        if (library.has(id)) out.emplace_back(id);
    for (const auto& [id, clip] : library)
        if (std::find(CLIP_ORDER.begin(), CLIP_ORDER.end(), id) == CLIP_ORDER.end()) out.push_back(id);
    return out;
}

// A fixed title wins; otherwise one is made from the id. The inner replacement runs first and the
// outer one matches its result: "clip_07" becomes "Клип 07", while "clip_lewis_a" becomes "Клип
// lewis_a" and then "Клип Lewis · a".
std::string AnimationLab::clip_title(std::string_view id) {
    if (id == UNARMED_RUN) return std::string(UNARMED_RUN_TITLE);
    if (std::string_view title = rig::Clips::title(id); !title.empty()) return std::string(title);
    return replace_all(replace_all(std::string(id), "clip_", "Клип "), "Клип lewis_", "Клип Lewis · ");
}

// Accepts 1 to SKIN_COUNT - 1; index 0 and anything outside leave the lab as it was. Playback
// stops and the overlays come off before assemble, while the skeleton they hang on still exists.
void AnimationLab::select_skin(int index) {
    if (index < 1 || index >= rig::Rig::SKIN_COUNT) return;
    stop();
    detach_qrv_limbs();
    skin = index;
    rig->assemble(index);
    // The clip shown went with the old skin; nothing samples it onto the new skeleton.
    motion = nullptr;
    library = nullptr;
    // The saved hand and the flash hung on the old skeleton, which went with it.
    saved_free_hand.reset();
    muzzle_flash = {};
    // Entry 0 of the weapon list is the Enfield, which goes with the RIFLE hold set below. The
    // picker, the index and the hold have to change together.
    weapon_picker->select(0);
    equipped_weapon_index = 0;
    // Dropped rather than restored: these poses were taken from the old skeleton's bones and would
    // be wrong on the new one.
    authored_grip_pose.clear();
    weapon_hold = rig::WeaponStance::RIFLE;
    refresh_weapon_picker();
    // A skin's library is read, or built from the defaults when nothing is stored, on the first
    // visit only. Later visits find it in the map, so edits not yet saved survive a change of
    // skin.
    if (!libraries.contains(index)) {
        std::optional<rig::ClipLibrary> stored = read_library(false);
        libraries.emplace(index, stored ? std::move(*stored) : rig::Clips::defaults(*rig));
    }
    library = &libraries.at(index);
    // The library pointer is already set to this target, so the bake does not seek back when it
    // ends. populate_clips below selects a clip, and that seeks to its start.
    add_unarmed_run(*library);
    if (skin_picker) skin_picker->select(skin_picker->get_item_index(index));
    populate_clips(default_clip());
    select_joint(joint);
    frame_preview();
}

// Rebuilds the picker and selects the preferred clip, or the default clip if that one is missing,
// or else the first entry. Picker rows and clip_entries share their indices, so both are refilled
// together. With no entries nothing is selected.
void AnimationLab::populate_clips(std::string_view preferred) {
    clip_entries = library ? clip_list(*library) : std::vector<std::string>{};
    clip_picker->clear();
    for (const std::string& id : clip_entries) clip_picker->add_item(clip_title(id));
    if (clip_entries.empty()) return;
    auto at = std::find(clip_entries.begin(), clip_entries.end(), preferred);
    if (at == clip_entries.end()) at = std::find(clip_entries.begin(), clip_entries.end(), default_clip());
    if (at == clip_entries.end()) at = clip_entries.begin();
    const int index = int(at - clip_entries.begin());
    clip_picker->select(index);
    select_clip(index);
}

void AnimationLab::select_clip(int index) {
    if (index < 0 || index >= int(clip_entries.size())) return;
    // A copy, so the view handed on stays valid whatever the selection does to clip_entries.
    const std::string id = clip_entries[size_t(index)];
    select_clip(std::string_view(id));
}

// The sprites are looked up by id, so one that has already gone is skipped. Clearing the ids and
// the owner at the end makes a second call harmless, as happens when select_skin detaches and then
// selects a clip, which detaches again.
void AnimationLab::detach_qrv_limbs() {
    if (auto* cloth = ObjectDB::get_as<Sprite2D>(shoulder_cloth)) rig::Parts::remove_piece(cloth);
    if (auto* forearm = ObjectDB::get_as<Sprite2D>(prone_forearm)) rig::ProneMGArt::detach_forearm(forearm);
    if (qrv_parts) qrv_parts->detach();
    shoulder_cloth = {};
    prone_forearm = {};
    qrv_parts.reset();
}

void AnimationLab::select_clip(std::string_view id) {
    stop();
    detach_qrv_limbs();
    restore_free_hand();
    // The lookup comes after the cleanup above, so the new clip starts from a rig without the last
    // clip's overlays or its changed free hand.
    rig::RigClip* clip = library ? library->find(id) : nullptr;
    if (!clip) return;
    clip_id = std::string(id);
    // A pointer into the library's own entry, not a copy: it has to be cleared or replaced when
    // the library changes, as select_skin does.
    motion = clip;
    if (auto at = std::find(clip_entries.begin(), clip_entries.end(), id); at != clip_entries.end())
        clip_picker->select(int(at - clip_entries.begin()));
    const bool manual = rig->uses_manual_parts;
    // The weapon is fitted again for each clip because fit_weapon reads clip_id: a hip-held item
    // is aligned differently in the prone clips. clip_id must therefore be set by now.
    if (manual) (void)fit_weapon(weapon_entries_[size_t(equipped_weapon_index)].weapon_id, weapon_hold);

    const bool art_matched = rig::Rifle::find(id) != nullptr;
    const bool prone_mg = id == rig::ProneMG::FIRE || id == rig::ProneMG::RELOAD;
    const bool class_reload = id == rig::ClassReload::SIDEARM || id == rig::ClassReload::HIP;
    const bool throw_clip = id == rig::ItemThrow::OVERHAND || id == rig::ItemThrow::UNDERHAND;
    // The box's visibility doubles as the flag for "this clip has a sheet to compare with". The
    // lines below, comparing() and refresh_reference_frame all read it, so it is set first.
    compare_box->set_visible((art_matched && manual) || id == rig::ProneMG::FIRE);
    rig->fit_enfield_art_to_qrv(compare_box->is_visible() || class_reload || prone_mg || throw_clip,
                                id == "qrv_fire_prone" || prone_mg);
    if (id == UNARMED_RUN) fit_free_hand();
    if (manual) {
        // The prone clips are tested first because their FIRE clip shows the compare box too. In
        // the next branch a visible box then means that Rifle::find(id) gave a result, which is
        // why it is dereferenced there without a check.
        if (prone_mg) {
            qrv_parts = std::make_unique<rig::Parts>(*rig, rig::ProneMG::BODY_REFERENCE, false);
            if (Sprite2D* cloth = rig::ProneMGArt::attach(*rig)) shoulder_cloth = cloth->get_instance_id();
            if (Sprite2D* forearm = rig::ProneMGArt::attach_forearm(*rig))
                prone_forearm = forearm->get_instance_id();
            if (id == rig::ProneMG::FIRE) refresh_prone_weapon();
        } else if (compare_box->is_visible()) {
            comparison_sheet = std::string(rig::Rifle::find(id)->texture);
            qrv_parts = std::make_unique<rig::Parts>(*rig, id, true);
        } else if (class_reload || throw_clip) {
            qrv_parts = std::make_unique<rig::Parts>(*rig, rig::Rifle::FIRST_CLIP, false);
            if (class_reload) {
                // Collected after the Parts are built, so the last child of the rear forearm is
                // the one raised to depth 8, including any sprite they added there.
                std::vector<Sprite2D*> far_hand = sprites_of(rig->joint(rig::REAR_FOREARM));
                if (!far_hand.empty()) far_hand.back()->set_z_index(8);
            }
        }
    }
    // The fields are filled without signals, so that loading a clip's length and loop flag is not
    // taken for an edit of them.
    timeline->set_range(0, motion->length, TIME_STEP, false);
    length_field->set_value_no_signal(motion->length);
    loop_box->set_pressed_no_signal(motion->is_looping());
    seek(0);
    // The part list is gathered after the overlays are attached; earlier, their sprites would be
    // missing from the menu and ignore the hidden parts.
    refresh_parts();
    refresh_clip_fit();
    frame_preview();
}

// Changes the rear hand for the unarmed run and remembers its former look for restore_free_hand.
// It needs at least two sprites on the rear forearm, and does nothing with fewer.
void AnimationLab::fit_free_hand() {
    if (!rig->uses_manual_parts) return;
    std::vector<Sprite2D*> hand = sprites_of(rig->joint(rig::REAR_FOREARM));
    if (hand.size() < 2) return;
    Sprite2D* sleeve = hand[0];
    Sprite2D* glove = hand[1];
    // Saved only when nothing is saved yet: a second fit would otherwise record the already
    // changed hand as the original.
    if (!saved_free_hand) {
        SavedFreeHand saved;
        saved.sleeve = sleeve->get_instance_id();
        saved.glove = glove->get_instance_id();
        saved.sleeve_visible = sleeve->is_visible();
        saved.picture = glove->get_texture();
        saved.region_enabled = glove->is_region_enabled();
        saved.region = glove->get_region_rect();
        saved.centered = glove->is_centered();
        saved.flip = glove->is_flipped_h();
        saved.glove_visible = glove->is_visible();
        saved.position = glove->get_position();
        saved.rotation = glove->get_rotation();
        saved.depth = glove->get_z_index();
        saved_free_hand = std::move(saved);
    }
    rig::March::fit_free_hand(*rig, 4);
}

void AnimationLab::restore_free_hand() {
    if (!saved_free_hand) return;
    // Taken out and cleared before use, so a look is put back once and a later call finds nothing
    // to do. The sprites are found by id, and one that no longer exists is passed over.
    const SavedFreeHand saved = std::move(*saved_free_hand);
    saved_free_hand.reset();
    if (auto* sleeve = ObjectDB::get_as<Sprite2D>(saved.sleeve)) sleeve->set_visible(saved.sleeve_visible);
    if (auto* glove = ObjectDB::get_as<Sprite2D>(saved.glove)) {
        glove->set_texture(saved.picture);
        glove->set_region_enabled(saved.region_enabled);
        glove->set_region_rect(saved.region);
        glove->set_centered(saved.centered);
        glove->set_flip_h(saved.flip);
        glove->set_visible(saved.glove_visible);
        glove->set_position(saved.position);
        glove->set_rotation(saved.rotation);
        glove->set_z_index(saved.depth);
    }
}

// Bakes the relaxed arm pose over the unarmed walking keys into a clip of its own. A library that
// already has the clip keeps it, edits included. The bake poses the live rig, so the rig must be
// assembled.
void AnimationLab::add_unarmed_run(rig::ClipLibrary& target) {
    if (!rig->is_assembled() || !rig->uses_manual_parts || target.has(UNARMED_RUN)) return;
    const rig::RigClip body =
        rig::Clips::clip(*rig, rig::March::DURATION, true, rig::March::unarmed_keys(*rig));
    rig::RigClip run = body;
    const int samples = rig::RigArt::UNARMED_RUN_SAMPLES;
    // Both ends are included, so N samples give N + 1 poses: with N = 4 the phases are 0, 0.25,
    // 0.5, 0.75 and 1, and the last falls exactly on the clip's end.
    for (int s = 0; s <= samples; ++s) {
        const double phase = double(s) / samples;
        const double t = rig::March::DURATION * phase;
        // Sampled from the untouched body, not from the growing run; otherwise the arm keys
        // already inserted would feed into the samples that follow.
        rig::Clips::sample_pose(*rig, body, t);
        rig::WeaponStance::apply_relaxed(*rig, false, "run", float(phase));
        // A sample within the clip's time tolerance of a walking key replaces it rather than
        // standing beside it.
        for (rig::Joint j : GRIP_JOINTS) {
            const rig::Bone& bone = *rig->joint(j);
            rig::Clips::insert_pose(run, j, t, bone.get_position(), bone.get_rotation_degrees());
        }
    }
    target.set(UNARMED_RUN, std::move(run));
    // The rig shows the bake's last sample until the next seek; the selected clip's pose comes back.
    authored_grip_pose.clear();
    // Needed only when the bake went into a library other than the shown one. time still holds the
    // playhead, so the shown clip returns to the same moment.
    if (motion && library != &target) seek(time);
}

void AnimationLab::add_clip() {
    if (!library || !rig->is_assembled()) return;
    stop();
    std::string id;
    // Takes the first free number, so gaps are filled: with clip_01 and clip_03 present the new
    // clip is clip_02. In a full library the size test fails at once and id stays empty, which
    // leads to the message below.
    for (int n = 1; n <= MAX_CLIPS && library->size() < size_t(MAX_CLIPS); ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "clip_%02d", n);
        if (!library->has(text)) {
            id = text;
            break;
        }
    }
    if (id.empty()) {
        // A library never grows past what its file can hold.
        status->set_text("В библиотеке уже " + std::to_string(MAX_CLIPS) + " клипов.");
        return;
    }
    rig::ClipKey rest;
    rest.time = 0;
    // One key at time 0 in a looping clip of length 1.0.
    library->set(id, rig::Clips::clip(*rig, 1.0, true, {rest}));
    // Marked before the list is rebuilt. populate_clips then finds the new id and selects it,
    // ready for editing.
    dirty[skin] = true;
    populate_clips(id);
}

}  // namespace qrv::labs
