// The animation lab's preview: framing, grid, guides, the old-sheet comparison, the weapon picker and
// fit, the grip-pose layer, part visibility and the prone machine gun.
#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/label.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "game/labs/animation_lab.h"
#include "game/labs/direction_guides.h"
#include "game/rig/attachment.h"
#include "game/rig/class_reload.h"
#include "game/rig/item_throw.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/project_theme.h"

namespace qrv::labs {

namespace {

using rig::WeaponStance;

bool is_throw(std::string_view id) {
    return id == rig::ItemThrow::OVERHAND || id == rig::ItemThrow::UNDERHAND;
}

bool is_prone_mg(std::string_view id) {
    return id == rig::ProneMG::FIRE || id == rig::ProneMG::RELOAD;
}

// The clips whose keys hold the weapon with hands of their own.
bool is_class_clip(std::string_view id) {
    return id == rig::ClassReload::SIDEARM || id == rig::ClassReload::HIP || is_prone_mg(id);
}

Color with_alpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

}  // namespace

// The first two entries have fixed places: select_skin and set_ragdoll take index 0 for the
// Enfield. The rest follow the catalog's sorted order. The Enfield is skipped there to avoid
// listing it twice, as is any item without an attachment profile, which could not be fitted.
std::vector<AnimationLab::WeaponEntry> AnimationLab::build_weapon_entries() {
    std::vector<WeaponEntry> out = {{"Винтовка Enfield", "enfield"}, {"Без оружия", "unarmed"}};
    for (int index : rig::Catalog::sorted_indices(true)) {
        const rig::CatalogItem& item = rig::Catalog::ITEMS[size_t(index)];
        if (item.id == "enfield" || rig::Attachment::profile(item.id).empty()) continue;
        out.push_back({std::string(item.name), std::string(item.id)});
    }
    return out;
}

// Gives the hold a clip was made for and the words that name it in the notice. An empty result
// means the clip is tied to no weapon class, so no mismatch is reported for it.
std::optional<AnimationLab::ClipClass> AnimationLab::clip_class(std::string_view id) {
    if (is_throw(id)) return ClipClass{WeaponStance::THROWABLE, "метательный предмет"};
    if (id == UNARMED_RUN) return ClipClass{WeaponStance::UNARMED, "без оружия"};
    if (id == rig::ClassReload::SIDEARM) return ClipClass{WeaponStance::SIDEARM, "пистолет"};
    if (id == rig::ClassReload::HIP || is_prone_mg(id)) return ClipClass{WeaponStance::HIP, "ручной пулемёт"};
    if (id == "reload" || rig::Rifle::find(id)) return ClipClass{WeaponStance::RIFLE, "винтовка"};
    return std::nullopt;
}

// The toe vectors that draw_guides passes to DirectionGuides for the prone clips. Other clips pass
// an empty list.
std::vector<Vector2> AnimationLab::guide_toes(std::string_view id) {
    if (id == "qrv_fire_prone" || is_prone_mg(id)) return {{-5, 0}, {-4, 1}};
    return {};
}

// The playhead as a share of the clip: 0.5 s into a clip of 2 s gives 0.25. No clip or a zero
// length gives 0, which also avoids a division by zero.
float AnimationLab::progress() const {
    return motion && motion->length > 0 ? float(time / motion->length) : 0.0f;
}

// Null until refresh_prone_weapon has made the flash, and again after a change of skin clears the
// id.
Sprite2D* AnimationLab::flash_sprite() const {
    return ObjectDB::get_as<Sprite2D>(muzzle_flash);
}

// The tick alone is not enough: the box keeps it while hidden, so visibility is tested too, and
// the in-game and ragdoll modes suppress the comparison.
bool AnimationLab::comparing() const {
    return !in_game && compare_box->is_visible() && compare_box->is_pressed() && !ragdoll_running;
}

// Places and scales everything in the preview from its size, the zoom, the mirror box and the
// clip. It has to run again after a change to any of these or to the preview mode.
void AnimationLab::frame_preview() {
    if (!rig || !overlay) return;
    const Vector2 size = preview->get_size();
    const bool compare = comparing();
    float scale = compare ? zoom * 0.68f : zoom;
    // Mirroring is a negative x scale. The rig's place moves to the other side with it, to leave
    // room where the figure now points.
    const float direction = mirror_box->is_pressed() ? -1.0f : 1.0f;
    float place = 0.43f;
    // In a preview 1000 wide the rig stands at x = 180, or at 320 when mirrored, within the left
    // half.
    if (compare) place = direction < 0 ? 0.32f : 0.18f;
    if (is_throw(clip_id)) {
        // Throw clips are drawn smaller and further to the side than the others, and take this
        // place instead of the one chosen above.
        scale *= 0.74f;
        place = direction < 0 ? 0.73f : 0.27f;
    }
    // Rounded to whole pixels, so the figure does not sit between them.
    const Vector2 at(std::round(size.x * place), std::round(size.y * 0.87f));
    rig->set_position(at);
    rig->set_scale({scale * direction, scale});
    game_art->set_position({std::round(size.x * 0.48f), std::round(size.y * 0.79f)});
    game_art->set_scale({zoom * direction, zoom});
    comparison_picture->set_visible(compare);
    // Half a width to the right, at the same spot within its own half: the rig at 180 of 1000 puts
    // the picture at 680. It also copies the rig's scale, so zoom and mirroring match.
    comparison_picture->set_position(at + Vector2(std::round(size.x * 0.5f), 0));
    comparison_picture->set_scale(rig->get_scale());
    preview->queue_redraw();
    grid->queue_redraw();
    overlay->queue_redraw();
}

void AnimationLab::draw_grid() {
    const Vector2 size = preview->get_size();
    grid->draw_rect(Rect2({}, size), Color::from_rgba8(0x12, 0x1d, 0x21));
    const Color line = Color::from_rgba8(0x24, 0x34, 0x38);
    for (int x = 0; x < size.x; x += GRID_STEP) grid->draw_line({float(x), 0}, {float(x), size.y}, line, 1.0f);
    for (int y = 0; y < size.y; y += GRID_STEP) grid->draw_line({0, float(y)}, {size.x, float(y)}, line, 1.0f);
    // The floor line follows the feet of whichever figure is shown. For the rig this is the same y
    // that set_ragdoll hands to the physics.
    const float floor = in_game ? game_art->get_position().y : rig->get_position().y;
    grid->draw_line({0, floor}, {size.x, floor}, Color::from_rgba8(0x5b, 0x77, 0x78), 1.0f);
    // From here on it is the split view only: the dividing line and a caption for each half.
    if (!comparing()) return;
    grid->draw_line({size.x / 2, 0}, {size.x / 2, size.y}, Color::from_rgba8(0x40, 0x54, 0x57), 1.0f);
    FontRef font = grid->get_theme_default_font();
    // Without a theme font the project's own is tried. If that is missing too the captions are
    // left out, while the grid and the divider are already drawn.
    if (!font) font = shell::ProjectTheme::font_of(*this);
    if (!font) return;
    grid->draw_string(font, {10, 20}, "Риг", HorizontalAlignment::LEFT, -1, 14, ACCENT);
    grid->draw_string(font, {size.x / 2 + 10, 20}, "Оригинал QRV", HorizontalAlignment::LEFT, -1, 14, ACCENT);
}

void AnimationLab::draw_guides() {
    if (in_game || !bones_box->is_pressed() || !rig->is_assembled()) return;
    // Joint positions are global, but the overlay draws in its own space, so they are converted
    // first.
    const Transform2D to_overlay = DirectionGuides::canvas_to_item(*overlay);
    // All the points are collected before any line is drawn, because a bone's line needs its
    // parent's point as well as its own.
    rig::PerJoint<Vector2> at;
    for (rig::Joint j : rig::ALL_JOINTS)
        at[j] = to_overlay.xform(rig->joint(j)->get_global_position());
    const Color bone = Color::from_rgba8(0x8b, 0xd3, 0xcd), dot = Color::from_rgba8(0xd3, 0xf1, 0xed);
    for (rig::Joint j : rig::ALL_JOINTS) {
        const bool selected = j == joint;
        const std::optional<rig::Joint> parent = rig::PARENTS[j];
        // A joint without a parent gets its dot but no line.
        if (parent) overlay->draw_line(at[*parent], at[j], selected ? ACCENT : bone, 2.0f, true);
        overlay->draw_circle(at[j], selected ? 5.0f : 3.0f, selected ? ACCENT : dot, true, -1.0f, true);
    }
    const std::vector<Vector2> toes = guide_toes(clip_id);
    DirectionGuides::draw(*overlay, *rig, toes);
}

// Cuts one square from the sheet's top row: cell 2 starts at x = 2 * FRAME_SIZE. comparison_sheet
// and comparison_cell must be set beforehand; with no sheet chosen the picture is left as it is.
void AnimationLab::show_comparison_cell() {
    if (comparison_sheet.empty()) return;
    rig::RigPictures& pictures = rig->pictures();
    const int cell = rig::Rifle::FRAME_SIZE;
    comparison_picture->set_texture(pictures.cut(comparison_sheet, Rect2i(comparison_cell * cell, 0, cell, cell)));
}

// Brings the overlay art, the comparison picture and the muzzle flash into step with the playhead.
// The flash comes first because it does not depend on qrv_parts and must be updated even when the
// next line returns.
void AnimationLab::refresh_reference_frame() {
    refresh_prone_flash();
    if (!qrv_parts || !motion) return;
    if (is_prone_mg(clip_id)) {
        qrv_parts->seek(0);
        refresh_prone_support();
        if (clip_id == rig::ProneMG::FIRE) {
            // One cell per shot of the three-shot burst, back to the first at the end.
            const float p = progress();
            // Progress 0.4 gives 1.2 and so cell 1; 0.9 gives 2.7 and cell 2.
            comparison_cell = p < 1.0f ? std::min(int(std::floor(3 * p)), 2) : 0;
            show_comparison_cell();
        }
        return;
    }
    // Class reloads and throws have no matching sheet; their overlay stays on its first frame
    // while the keys move the joints.
    if (!compare_box->is_visible()) {
        qrv_parts->seek(0);
        return;
    }
    // A lengthened or shortened clip still passes through every art frame.
    const int frame = rig::Rifle::frame_number(clip_id, progress() * rig::Rifle::seconds(clip_id));
    qrv_parts->seek(frame);
    comparison_cell = frame;
    show_comparison_cell();
}

// Fits the weapon first and changes the lab's state only if that worked. On failure the picker
// goes back to the weapon still recorded as equipped.
void AnimationLab::select_weapon(int index) {
    if (index < 0 || index >= int(weapon_entries_.size())) return;
    const std::string& id = weapon_entries_[size_t(index)].weapon_id;
    const Hold hold = WeaponStance::for_weapon(id);
    if (!fit_weapon(id, hold)) {
        weapon_picker->select(equipped_weapon_index);
        return;
    }
    // The old hold's override comes off before weapon_hold changes; apply_grip_pose below then
    // saves the authored pose and lays the new hold over it.
    restore_grip_pose();
    equipped_weapon_index = index;
    weapon_picker->select(index);
    weapon_hold = hold;
    refresh_weapon_picker();
    // Reads the index and the hold set above, so it cannot come earlier.
    if (clip_id == rig::ProneMG::FIRE) refresh_prone_weapon();
    refresh_clip_fit();
    apply_grip_pose();
    refresh_reference_frame();
    sync_pose_fields();
    overlay->queue_redraw();
}

// The Enfield and bare hands go through equip; other items are fitted against the reference weapon
// of their hold. False means that the fit failed, and select_weapon then keeps its old state.
bool AnimationLab::fit_weapon(std::string_view weapon_id, Hold hold) {
    if (weapon_id == "enfield" || weapon_id == "unarmed") return rig::Attachment::equip(*rig, weapon_id);
    const std::string_view mount = WeaponStance::REFERENCES[size_t(hold)];
    // Lying at the machine gun, a hip-held item keeps its own angle.
    const bool align = !(hold == WeaponStance::HIP && is_prone_mg(clip_id));
    return rig::Attachment::fit(*rig, weapon_id, mount, align, anchors_path);
}

void AnimationLab::refresh_weapon_picker() {
    const bool manual = rig->is_assembled() && rig->uses_manual_parts;
    weapon_picker->set_disabled(ragdoll_running || !manual);
    weapon_picker->set_tooltip_text(manual ? "Выбрать оружие из каталога" : "Выбор оружия доступен для британца");
    // Bare hands leave no weapon to hide or to show as a ghost, so those two controls are disabled
    // along with the ones the ragdoll blocks.
    const bool bare = weapon_entries_[size_t(equipped_weapon_index)].weapon_id == "unarmed";
    weapon_box->set_disabled(ragdoll_running || bare);
    ghost_button->set_disabled(ragdoll_running || bare);
}

std::string AnimationLab::clip_weapon_class() const {
    if (!rig->uses_manual_parts) return {};
    auto found = clip_class(clip_id);
    return found ? std::string(found->notice) : std::string();
}

// The notice appears only when the clip has a class and the equipped weapon is held differently.
// The "reload" clip with a pistol hold shows it; with a rifle hold the label is emptied.
void AnimationLab::refresh_clip_fit() {
    auto found = rig->uses_manual_parts ? clip_class(clip_id) : std::nullopt;
    clip_fit_label->set_text(found && found->hold != weapon_hold ? std::string(FIT_NOTICE) + std::string(found->notice)
                                                                 : std::string());
}

// The clips whose own keys place the hands; apply_grip_pose leaves them as authored, whatever
// weapon is equipped.
bool AnimationLab::is_hand_clip() const {
    return clip_id == UNARMED_RUN || clip_id == "reload" || rig::Rifle::find(clip_id) != nullptr;
}

// Lays the equipped weapon's hold over the sampled pose for display, without touching the clip's
// keys. An ordinary clip with a rifle hold needs no override, so it returns early.
void AnimationLab::apply_grip_pose() {
    if (!motion || !rig->is_assembled() || !rig->uses_manual_parts || is_hand_clip()) return;
    const bool throw_clip = is_throw(clip_id);
    const bool class_clip = is_class_clip(clip_id);
    if (!throw_clip && !class_clip && weapon_hold == WeaponStance::RIFLE) return;
    // Laid over an override already shown, the hold would take the held pose for the authored one.
    if (!authored_grip_pose.empty()) restore_grip_pose();
    // Only the GRIP_JOINTS are saved, and only these come back in restore_grip_pose.
    for (rig::Joint j : GRIP_JOINTS) {
        const rig::Bone& bone = *rig->joint(j);
        authored_grip_pose[j] = {bone.local_parts(), bone.get_rotation_degrees()};
    }
    // A throw with a throwable in hand shows the item's own motion. Other throws and the class
    // clips keep their keyed hands through keep_grip. What is left gets the weapon's general hold
    // at the current progress.
    if (throw_clip && weapon_hold == WeaponStance::THROWABLE)
        rig::ItemThrow::preview(*rig, *motion, clip_id, time);
    else if (throw_clip || class_clip)
        rig::ClassReload::keep_grip(*rig);
    else
        WeaponStance::apply(*rig, weapon_hold, clip_id, progress());
}

// Puts the authored pose back and forgets it, so an empty map means that no override is shown. The
// degrees are written only if the local parts have not already brought them back.
void AnimationLab::restore_grip_pose() {
    for (const auto& [j, pose] : authored_grip_pose) {
        rig::Bone* bone = rig->joint(j);
        if (!bone) continue;
        bone->set_local_parts(pose.local);
        if (std::fabs(bone->get_rotation_degrees() - pose.degrees) > 1e-4f) bone->set_rotation_degrees(pose.degrees);
    }
    authored_grip_pose.clear();
}

// Regroups the rig's sprites into named parts and rebuilds the menu. It has to follow any change
// of art, since the lists hold the ids of the sprites present at the time.
void AnimationLab::refresh_parts() {
    part_sprites.clear();
    part_order.clear();
    PopupMenu* menu = parts_menu->get_popup();
    menu->clear();
    std::vector<ObjectId> torso;
    if (qrv_parts) torso = qrv_parts->torso_details();
    std::vector<std::string> titles;
    for (size_t i = 0; i < rig::ALL_JOINTS.size() && rig->is_assembled(); ++i) {
        const rig::Joint j = rig::ALL_JOINTS[i];
        rig::Bone* bone = rig->joint(j);
        for (Node* child : bone->get_children()) {
            auto* sprite = dynamic_cast<Sprite2D*>(child);
            // Sprites without a picture are no part to show or hide. The muzzle flash is left out
            // because refresh_prone_flash controls it.
            if (!sprite || !sprite->get_texture() || sprite->get_instance_id() == muzzle_flash) continue;
            std::string id(rig::JOINT_IDS[j]);
            std::string title(rig::JOINT_NAMES[j]);
            // The overlay's torso details are split from their joint into parts of their own: on
            // the head joint it is the collar, elsewhere the backpack.
            if (std::find(torso.begin(), torso.end(), sprite->get_instance_id()) != torso.end()) {
                const bool collar = j == rig::HEAD;
                id = collar ? COLLAR_PART : BACKPACK_PART;
                title = collar ? "Воротник" : "Рюкзак";
            }
            // A part can have several sprites but gets one menu row. part_order grows in step with
            // the menu, so a row number is also an index into it.
            if (!part_sprites.contains(id)) {
                part_order.push_back(id);
                menu->add_check_item(title);
            }
            part_sprites[id].push_back(sprite->get_instance_id());
            // The sprite's own alpha is recorded once. Taken again while the part is hidden, it
            // would be stored as 0 and the part could not come back.
            if (!sprite->has_meta(PREVIEW_ALPHA_META))
                sprite->set_meta(PREVIEW_ALPHA_META, double(sprite->get_modulate().a));
        }
    }
    // Parts hidden earlier stay hidden on the newly found sprites, and the menu's ticks are set to
    // match.
    for (const std::string& id : part_order) set_part_visible(id, !hidden_parts.contains(id));
}

void AnimationLab::toggle_part(int menu_index) {
    if (menu_index < 0 || menu_index >= int(part_order.size())) return;
    const std::string id = part_order[size_t(menu_index)];
    // A hidden part is asked to show and a shown one to hide, so the new visibility equals the old
    // hidden state.
    set_part_visible(id, hidden_parts.contains(id));
}

// The choice is kept in hidden_parts even when the rig has no such part at present, so it applies
// again once a clip or skin brings the part back.
void AnimationLab::set_part_visible(std::string_view part_id, bool visible) {
    if (visible)
        hidden_parts.erase(std::string(part_id));
    else
        hidden_parts.insert(std::string(part_id));
    const bool weapon = part_id == WEAPON_PART;
    // The weapon also has a box of its own beside the menu row; it is set without a signal, so it
    // does not call back here.
    if (weapon) weapon_box->set_pressed_no_signal(visible);
    // Hiding only makes a part transparent: its sprites keep their own shown or hidden state.
    const float factor = !visible ? 0.0f : (weapon && ghost_button->is_pressed() ? GHOST_ALPHA : 1.0f);
    if (auto it = part_sprites.find(part_id); it != part_sprites.end())
        for (ObjectId id : it->second)
            if (auto* sprite = ObjectDB::get_as<Sprite2D>(id)) {
                // Computed from the recorded alpha, not the current one, so repeated changes do
                // not add up: a sprite of 0.8 goes to 0 when hidden and returns to 0.8 when shown.
                const float own = float(sprite->get_meta(PREVIEW_ALPHA_META, 1.0).as_float(1.0));
                sprite->set_modulate(with_alpha(sprite->get_modulate(), own * factor));
            }
    auto at = std::find(part_order.begin(), part_order.end(), part_id);
    if (at != part_order.end()) parts_menu->get_popup()->set_item_checked(int(at - part_order.begin()), visible);
    // The flash belongs to no part, so hiding the weapon would leave it visible without this.
    if (weapon) refresh_prone_flash();
}

// Prepares the prone firing clip for the equipped weapon: its comparison sheet, and for a hip hold
// the muzzle flash. With another hold it returns after the sheet, and refresh_prone_flash keeps a
// flash made earlier hidden.
void AnimationLab::refresh_prone_weapon() {
    const std::string& id = weapon_entries_[size_t(equipped_weapon_index)].weapon_id;
    comparison_sheet = std::string(rig::ProneMG::reference_sheet(id));
    show_comparison_cell();
    if (weapon_hold != WeaponStance::HIP || !rig->is_assembled()) return;
    Sprite2D* flash = flash_sprite();
    if (!flash) {
        // Made once as a child of the weapon bone, so it moves with the weapon, then found again
        // by its id.
        flash = rig->joint(rig::WEAPON)->make_child<Sprite2D>(std::string(FLASH_NAME));
        flash->set_texture(rig->pictures().texture(rig::ProneMG::FLASH));
        flash->set_hframes(2);
        flash->set_centered(false);
        // The offset is that of a flash frame FLASH_FRAME_HEIGHT texels tall; a picture of another
        // height keeps its middle on the muzzle.
        const float fit = float(rig->pictures().size(rig::ProneMG::FLASH).y) / FLASH_FRAME_HEIGHT;
        flash->set_offset(FLASH_OFFSET * fit);
        flash->set_scale({FLASH_SCALE, FLASH_SCALE});
        // An absolute depth, so the depth of the bone above does not shift it.
        flash->set_z_as_relative(false);
        flash->set_z_index(FLASH_DEPTH);
        // Hidden at first; refresh_prone_flash decides when it shows.
        flash->hide();
        muzzle_flash = flash->get_instance_id();
    }
    const rig::AnchorPoints points = rig::Attachment::points_in_weapon(*rig, id, anchors_path);
    // Placed on each call, since the muzzle differs between weapons. Without a "muzzle" anchor it
    // sits at the weapon bone's origin.
    flash->set_position(points.get_or("muzzle", Vector2()));
    if (Sprite2D* weapon = rig::Attachment::weapon_sprite(*rig)) flash->set_rotation(weapon->get_rotation());
}

void AnimationLab::refresh_prone_flash() {
    Sprite2D* flash = flash_sprite();
    if (!flash) return;
    // A negative frame means no flash now, and applies to any clip other than the prone firing
    // one.
    const int frame = clip_id == rig::ProneMG::FIRE ? rig::ProneMG::flash_frame(progress()) : -1;
    // The flash shows only with a hip-held weapon that is neither hidden nor ghosted, and not
    // while the ragdoll runs. Code that changes one of these has to call this again.
    flash->set_visible(frame >= 0 && weapon_hold == WeaponStance::HIP && !hidden_parts.contains(WEAPON_PART) &&
                       !ghost_button->is_pressed() && !ragdoll_running);
    if (frame >= 0) flash->set_frame(frame);
}

void AnimationLab::refresh_prone_support() {
    auto* forearm = ObjectDB::get_as<Sprite2D>(prone_forearm);
    if (!forearm) return;
    // The support hand works the magazine over the middle of the reload.
    const float p = progress();
    // In a reload of 2 s the hand is in front, at depth 8, between 0.3 s and 1.44 s. Before and
    // after that, and throughout the firing clip, it lies at 4.
    forearm->set_z_index(clip_id == rig::ProneMG::RELOAD && p > 0.15f && p < 0.72f ? 8 : 4);
}

}  // namespace qrv::labs
