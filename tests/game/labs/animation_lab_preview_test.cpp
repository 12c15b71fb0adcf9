// The animation lab's preview: where the rig, the game art and the old-sheet cell stand, the prone
// machine gun's flash and comparison cells, the weapon picker, and hidden parts across clips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "animation_lab_fixtures.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "game/rig/attachment.h"
#include "game/rig/catalog.h"
#include "game/rig/prone_mg.h"
#include "game/rig/manual.h"
#include "game/rig/rig_art.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;

namespace {

using Lab = AnimationLab;

// Sets the lab's clip, weapon, skin, mirror, zoom and cursor, then reads where the sprites and
// bones ended up. The table tests share one lab across their rows, so each row sets what it
// depends on. The order of calls is skin, clip, weapon, cursor: a skin change resets the clip and
// the weapon, and the pose is read at the cursor. entry_of turns a weapon id into a picker index;
// for an unknown id it records a failure and returns 0, so the test goes on with the first entry.
int entry_of(const Lab& lab, std::string_view weapon_id) {
    for (size_t i = 0; i < lab.weapon_entries().size(); ++i)
        if (lab.weapon_entries()[i].weapon_id == weapon_id) return int(i);
    ADD_FAILURE() << "no picker entry for " << weapon_id;
    return 0;
}

TEST(AnimationLabPreview, FramingPlacesTheRigTheGameArtAndTheSheetCell) {
    // place is a fraction of the preview's width. scale multiplies the zoom, so at 4.5 a value of
    // 0.68 gives a rig scale of 3.06. comparison is the expected outcome, which needs a suitable
    // clip as well as the pressed box.
    struct Case {
        const char* clip;
        bool mirrored;
        bool compare_pressed;
        float place;
        float scale;  // times the zoom
        bool comparison;
    };
    // Comparing makes room for the cell by moving the rig left and shrinking it; mirrored, it
    // stands at 0.32 instead of 0.18. Throws have a place of their own, and mirroring swaps it
    // across the middle: 0.27 becomes 1 - 0.27 = 0.73.
    const Case cases[] = {
        {"idle", false, true, 0.43f, 1.0f, false},  // no comparison for this clip
        {"qrv_fire_standing", false, true, 0.18f, 0.68f, true},
        {"qrv_fire_standing", true, true, 0.32f, 0.68f, true},
        {"qrv_fire_standing", false, false, 0.43f, 1.0f, false},
        {"fire_hip_prone", true, true, 0.32f, 0.68f, true},
        {"throw_overhand", false, true, 0.27f, 0.74f, false},
        {"throw_underhand", true, true, 0.73f, 0.74f, false},
    };
    LabStage stage;
    Lab& lab = *stage.lab;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clip << (c.mirrored ? " mirrored" : ""));
        lab.select_clip(c.clip);
        lab.mirror_box->set_pressed(c.mirrored);
        lab.compare_box->set_pressed(c.compare_pressed);
        lab.zoom_slider->set_value(4.5);
        const Vector2 size = lab.preview->get_size();
        ASSERT_GT(size.x, 300);
        const float direction = c.mirrored ? -1.0f : 1.0f;
        EXPECT_EQ(lab.comparing(), c.comparison);
        // Positions are rounded to whole pixels: on a preview 905 px wide, 0.43 gives 389.15, so
        // 389.
        EXPECT_EQ(lab.rig->get_position(), Vector2(std::round(size.x * c.place), std::round(size.y * 0.87f)));
        EXPECT_NEAR(lab.rig->get_scale().x, 4.5f * c.scale * direction, 1e-5f);
        EXPECT_NEAR(lab.rig->get_scale().y, 4.5f * c.scale, 1e-5f);
        // The game art takes no part in the clip's framing: it keeps one place and the full zoom
        // in each row, and mirroring changes just the sign of its x scale.
        EXPECT_EQ(lab.game_art->get_position(), Vector2(std::round(size.x * 0.48f), std::round(size.y * 0.79f)));
        EXPECT_NEAR(lab.game_art->get_scale().x, 4.5f * direction, 1e-5f);
        EXPECT_EQ(lab.comparison_picture->is_visible(), c.comparison);
        if (c.comparison) {
            // Half a preview to the right of the rig, at its height and scale, mirrored with it.
            EXPECT_EQ(lab.comparison_picture->get_position(),
                      lab.rig->get_position() + Vector2(std::round(size.x * 0.5f), 0));
            EXPECT_EQ(lab.comparison_picture->get_scale(), lab.rig->get_scale());
        }
    }
    // Mirrored and comparing, the art cell stands at 0.82 of the width.
    lab.select_clip("qrv_fire_kneeling");
    lab.mirror_box->set_pressed(true);
    lab.compare_box->set_pressed(true);
    // 0.32 for the mirrored rig plus 0.5 for the cell. The tolerance takes up the rounding of both
    // terms to whole pixels.
    EXPECT_NEAR(lab.comparison_picture->get_position().x / lab.preview->get_size().x, 0.82f, 0.002f);
}

TEST(AnimationLabPreview, TheProneBurstFlashesInItsWindowsAndWalksTheSheetCells) {
    LabStage stage;
    Lab& lab = *stage.lab;
    lab.select_clip("fire_hip_prone");
    lab.select_weapon(entry_of(lab, "lewis"));
    ASSERT_EQ(lab.weapon_hold, rig::WeaponStance::HIP);
    // The times below rest on this length: three shots of 0.18 s each.
    ASSERT_DOUBLE_EQ(lab.motion->length, 0.54);
    EXPECT_EQ(lab.comparison_sheet, rig::ProneMG::LEWIS_REFERENCE);
    Sprite2D* flash = lab.flash_sprite();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->get_name(), "MuzzleFlashPreview");
    // As a child of the weapon joint the flash follows the gun. Its depth is absolute, so the
    // weapon's own depth does not add to it.
    EXPECT_EQ(flash->get_parent(), lab.rig->joint(rig::WEAPON));
    EXPECT_EQ(flash->get_z_index(), 18);
    EXPECT_FALSE(flash->is_z_relative());
    EXPECT_EQ(flash->get_position(),
              rig::Attachment::points_in_weapon(*lab.rig, "lewis", lab.anchors_path).get_or("muzzle", {}));
    struct Case {
        double t;
        bool flash;
        int cell;
    };
    // The same window returns in each 0.18 s: 0.036 is in the first, 0.18 + 0.036 = 0.216 in the
    // second, and 0.4 - 0.36 = 0.04 in the third. The cell is the number of whole shots passed, so
    // 0.17 gives 0 and 0.19 gives 1; at 0.54 it is back to 0 instead of 3.
    const Case cases[] = {
        {0.0, false, 0},   {0.03, false, 0}, {0.036, true, 0}, {0.079, true, 0}, {0.081, false, 0},
        {0.17, false, 0},  {0.19, false, 1}, {0.216, true, 1}, {0.259, true, 1}, {0.261, false, 1},
        {0.37, false, 2},  {0.4, true, 2},   {0.5, false, 2},  {0.54, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << " s");
        lab.seek(c.t);
        EXPECT_EQ(flash->is_visible(), c.flash);
        EXPECT_EQ(lab.comparison_cell, c.cell);
        // flash_frame takes the progress through the clip, t / length, not seconds. The frame of a
        // hidden flash is left unchecked.
        if (c.flash) { EXPECT_EQ(flash->get_frame(), rig::ProneMG::flash_frame(c.t / 0.54)); }
    }
    // Ghosting the weapon, or hiding it, puts the flash out too.
    lab.seek(0.05);
    // Inside the first window, and checked as lit, so that each switch below has a flash to put
    // out.
    ASSERT_TRUE(flash->is_visible());
    lab.ghost_button->set_pressed(true);
    EXPECT_FALSE(flash->is_visible());
    lab.ghost_button->set_pressed(false);
    EXPECT_TRUE(flash->is_visible());
    lab.weapon_box->set_pressed(false);
    EXPECT_FALSE(flash->is_visible());
    EXPECT_TRUE(lab.hidden_parts.contains(Lab::WEAPON_PART));
    lab.weapon_box->set_pressed(true);
    EXPECT_TRUE(flash->is_visible());
    // The German gun compares with the German sheet.
    lab.select_weapon(entry_of(lab, "mg08"));
    EXPECT_EQ(lab.comparison_sheet, rig::ProneMG::MG08_REFERENCE);
    // Another clip shows no flash.
    lab.select_clip("reload_hip_prone");
    EXPECT_FALSE(flash->is_visible());
}

TEST(AnimationLabPreview, TheWeaponPickerListsTheHeldItemsAndOnlyTheBritishSkinUsesIt) {
    LabStage stage;
    Lab& lab = *stage.lab;
    const auto& entries = lab.weapon_entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "Винтовка Enfield");
    EXPECT_EQ(entries[0].weapon_id, "enfield");
    EXPECT_EQ(entries[1].title, "Без оружия");
    EXPECT_EQ(entries[1].weapon_id, "unarmed");
    std::vector<std::string> want;
    // The expected list is rebuilt from the catalog in its sorted order; an item with an empty
    // attachment profile is left out. The Enfield is skipped because it already stands first.
    for (int index : rig::Catalog::sorted_indices(true)) {
        const auto& item = rig::Catalog::ITEMS[size_t(index)];
        if (item.id != "enfield" && !rig::Attachment::profile(item.id).empty()) want.push_back(std::string(item.id));
    }
    ASSERT_EQ(entries.size(), want.size() + 2);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(entries[i + 2].weapon_id, want[i]);
        EXPECT_EQ(entries[i + 2].title, rig::Catalog::find(want[i])->name);
    }
    // These ids are named outright because an item that lost its profile would drop out of both
    // lists, and the comparison above would still match.
    for (std::string_view id : {"enfield_scoped", "lewis", "webley", "grenade", "medkit", "tea"})
        EXPECT_NE(std::find(want.begin(), want.end(), id), want.end()) << id;
    EXPECT_EQ(lab.weapon_picker->get_item_count(), int(entries.size()));

    struct Case {
        int skin;
        const char* weapon;  // chosen before the check, on the British skin only
        bool picker_enabled;
        bool weapon_controls_enabled;
        const char* tooltip;
    };
    // Empty hands switch off the ghost and visibility controls but not the picker. The other skins
    // do the reverse: the picker is locked while the weapon controls work.
    const Case cases[] = {
        {1, "enfield", true, true, "Выбрать оружие из каталога"},
        {1, "unarmed", true, false, "Выбрать оружие из каталога"},
        {1, "webley", true, true, "Выбрать оружие из каталога"},
        {2, nullptr, false, true, "Выбор оружия доступен для британца"},
        {3, nullptr, false, true, "Выбор оружия доступен для британца"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "skin " << c.skin << " " << (c.weapon ? c.weapon : ""));
        // Skin first: changing it puts the weapon back to entry 0, which would undo a choice made
        // before.
        lab.select_skin(c.skin);
        if (c.weapon) lab.select_weapon(entry_of(lab, c.weapon));
        EXPECT_EQ(!lab.weapon_picker->is_disabled(), c.picker_enabled);
        EXPECT_EQ(lab.weapon_picker->get_tooltip_text(), c.tooltip);
        EXPECT_EQ(!lab.weapon_box->is_disabled(), c.weapon_controls_enabled);
        EXPECT_EQ(!lab.ghost_button->is_disabled(), c.weapon_controls_enabled);
        if (c.skin != 1) {
            // Every skin change goes back to the Enfield and the rifle hold; no hold, no notice.
            EXPECT_EQ(lab.equipped_weapon_index, 0);
            EXPECT_EQ(lab.weapon_picker->get_selected(), 0);
            EXPECT_EQ(lab.weapon_hold, rig::WeaponStance::RIFLE);
            EXPECT_EQ(lab.clip_id, "idle");
            lab.select_clip("reload");
            EXPECT_EQ(lab.clip_weapon_class(), "");
            EXPECT_EQ(lab.clip_fit_label->get_text(), "");
            EXPECT_TRUE(lab.authored_grip_pose.empty());
        } else {
            EXPECT_EQ(lab.weapon_picker->get_selected(), entry_of(lab, c.weapon ? c.weapon : "enfield"));
        }
    }
}

TEST(AnimationLabPreview, TheClipFitNoticeNamesTheHoldAClipIsMadeFor) {
    LabStage stage;
    Lab& lab = *stage.lab;
    struct Case {
        const char* clip;
        const char* weapon;
        const char* label;
    };
    // The label is empty when the hold fits, and for idle with the Lewis too. Notices and empty
    // labels alternate on one lab, so a notice that is not cleared shows up in the next row.
    const Case cases[] = {
        {"reload_sidearm", "enfield", "Клип рассчитан на: пистолет"},
        {"reload_sidearm", "webley", ""},
        {"fire_hip_prone", "webley", "Клип рассчитан на: ручной пулемёт"},
        {"fire_hip_prone", "lewis", ""},
        {"throw_overhand", "enfield", "Клип рассчитан на: метательный предмет"},
        {"throw_overhand", "grenade", ""},
        {"qrv_fire_standing", "lewis", "Клип рассчитан на: винтовка"},
        {"idle", "lewis", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clip << " with " << c.weapon);
        lab.select_clip(c.clip);
        lab.select_weapon(entry_of(lab, c.weapon));
        EXPECT_EQ(lab.clip_fit_label->get_text(), c.label);
    }
}

TEST(AnimationLabPreview, AHiddenPartStaysHiddenAcrossClips) {
    LabStage stage;
    Lab& lab = *stage.lab;
    lab.select_clip("qrv_fire_standing");
    // Looks the sprites up by id at each call instead of keeping pointers across a clip change. An
    // empty result means that the part has no sprites.
    auto backpack_alpha = [&] {
        std::vector<float> out;
        auto it = lab.part_sprites.find(Lab::BACKPACK_PART);
        if (it == lab.part_sprites.end()) return out;
        for (ObjectId id : it->second) out.push_back(ObjectDB::get_as<Sprite2D>(id)->get_modulate().a);
        return out;
    };
    auto menu_index = [&](std::string_view part) {
        auto at = std::find(lab.part_order.begin(), lab.part_order.end(), part);
        return at == lab.part_order.end() ? -1 : int(at - lab.part_order.begin());
    };
    // Without this, a loop over no sprites would pass and check nothing.
    ASSERT_FALSE(backpack_alpha().empty());
    const int backpack = menu_index(Lab::BACKPACK_PART);
    ASSERT_GE(backpack, 0);
    EXPECT_EQ(lab.parts_menu->get_popup()->get_item_text(backpack), "Рюкзак");
    EXPECT_GE(menu_index(Lab::COLLAR_PART), 0);
    EXPECT_GE(menu_index(Lab::WEAPON_PART), 0);
    lab.toggle_part(backpack);
    for (float a : backpack_alpha()) EXPECT_EQ(a, 0.0f);
    EXPECT_FALSE(lab.parts_menu->get_popup()->is_item_checked(backpack));

    lab.select_clip("qrv_fire_kneeling");
    ASSERT_FALSE(backpack_alpha().empty());
    for (float a : backpack_alpha()) EXPECT_EQ(a, 0.0f);
    // The index is looked up again, since the one taken before was for the earlier clip's list of
    // parts.
    EXPECT_FALSE(lab.parts_menu->get_popup()->is_item_checked(menu_index(Lab::BACKPACK_PART)));
    // Shown again, each piece gets back its own opacity.
    lab.toggle_part(menu_index(Lab::BACKPACK_PART));
    for (float a : backpack_alpha()) EXPECT_EQ(a, 1.0f);

    // Ghosting only thins the weapon; the weapon part keeps its sprites' own shown state.
    Sprite2D* weapon = rig::Attachment::weapon_sprite(*lab.rig);
    ASSERT_NE(weapon, nullptr);
    lab.ghost_button->set_pressed(true);
    EXPECT_NEAR(weapon->get_modulate().a, 0.45f, 1e-6f);
    lab.weapon_box->set_pressed(false);
    // Ghosting is still on, so hiding has to win over its 0.45. It works through opacity: the
    // sprite itself stays visible.
    EXPECT_EQ(weapon->get_modulate().a, 0.0f);
    EXPECT_TRUE(weapon->is_visible());
    EXPECT_FALSE(lab.parts_menu->get_popup()->is_item_checked(menu_index(Lab::WEAPON_PART)));
}

}  // namespace

namespace {

// Where the hold puts the weapon, by clip and held item: no layer on the clips that bring their own
// hands, a rifle kept as authored elsewhere, the grip kept in the near hand on the class clips and
// throws, the thrown item flying after its release.
TEST(AnimationLabPreview, TheGripLayerFollowsTheClipAndTheHold) {
    // AUTHORED asks that no layer is laid; IN_HAND and AWAY both need one and differ in the
    // distance from grip to wrist: under 0.01 or over 10.
    enum class Expect { AUTHORED, IN_HAND, AWAY };
    struct Case {
        const char* clip;
        const char* weapon;
        double t;
        Expect expect;
    };
    // The two grenade rows differ in time alone: at 0.2 the item is still held, at 1.0 it has
    // left, while the Enfield stays in the hand at 1.0 of the same clip.
    const Case cases[] = {
        {"qrv_fire_standing", "webley", 0.2, Expect::AUTHORED},
        {"reload", "webley", 0.5, Expect::AUTHORED},
        {"idle", "enfield", 0.5, Expect::AUTHORED},
        {"idle", "webley", 0.5, Expect::IN_HAND},
        {"reload_hip", "enfield", 0.7, Expect::IN_HAND},
        {"reload_sidearm", "webley", 0.7, Expect::IN_HAND},
        {"throw_overhand", "enfield", 1.0, Expect::IN_HAND},
        {"throw_overhand", "grenade", 0.2, Expect::IN_HAND},
        {"throw_overhand", "grenade", 1.0, Expect::AWAY},
    };
    LabStage stage;
    Lab& lab = *stage.lab;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clip << " with " << c.weapon << " at " << c.t);
        lab.select_clip(c.clip);
        lab.select_weapon(entry_of(lab, c.weapon));
        lab.seek(c.t);
        // The authored pose of the grip joints, as the clip has it.
        auto authored = std::make_unique<rig::Rig>();
        authored->assemble(rig::Rig::MANUAL_ENFIELD);
        rig::Clips::sample_pose(*authored, *lab.motion, c.t);
        // Both points go through the same rig's rig_transform, so their distance can be measured
        // directly.
        const Vector2 hand = lab.rig->rig_transform(rig::FOREARM).xform(rig::Stances::TRIGGER_WRIST);
        const Vector2 grip = lab.rig->rig_transform(rig::WEAPON).xform(rig::Manual::RIFLE_GRIP);
        EXPECT_EQ(lab.authored_grip_pose.empty(), c.expect == Expect::AUTHORED);
        // Holds with and without a layer: the editor has to work on the authored values even while
        // the bones show the hold.
        for (rig::Joint j : Lab::GRIP_JOINTS) {
            EXPECT_TRUE(
                lab.editable_pose(j).position.is_equal_approx(authored->joint(j)->get_position(), 1e-4f))
                << rig::JOINT_IDS[j];
            EXPECT_NEAR(lab.editable_angle(j), authored->joint(j)->get_rotation_degrees(), 1e-3f)
                << rig::JOINT_IDS[j];
        }
        if (c.expect == Expect::IN_HAND) { EXPECT_LT(grip.distance_to(hand), 0.01f); }
        if (c.expect == Expect::AWAY) { EXPECT_GT(grip.distance_to(hand), 10.0f); }
    }
    // Off the parts-atlas skin nothing is laid over the clip.
    lab.select_skin(2);
    lab.select_clip("reload");
    lab.seek(0.5);
    EXPECT_TRUE(lab.authored_grip_pose.empty());
}

TEST(AnimationLabPreview, TheLyingSupportHandComesForwardWhileItWorksTheMagazine) {
    LabStage stage;
    Lab& lab = *stage.lab;
    lab.select_clip("reload_hip_prone");
    // Found through its id, so after the sprite is gone the same lookup gives null; the raw
    // pointer is not used beyond the clip change.
    auto* forearm = ObjectDB::get_as<Sprite2D>(lab.prone_forearm);
    ASSERT_NE(forearm, nullptr);
    EXPECT_EQ(forearm->get_name(), "ProneSupportForearm");
    // Depth 8 lasts from 0.16 or a little earlier to just past 0.71 of the clip, with 4 on both
    // sides. Progress is multiplied by the length because seek takes seconds.
    for (auto [progress, depth] : {std::pair{0.1, 4}, {0.16, 8}, {0.5, 8}, {0.71, 8}, {0.73, 4}, {1.0, 4}}) {
        lab.seek(progress * lab.motion->length);
        EXPECT_EQ(forearm->get_z_index(), depth) << progress;
    }
    // Another clip takes the replacement away and gives the far forearm its own sprites back.
    lab.select_clip("idle");
    EXPECT_EQ(ObjectDB::get_as<Sprite2D>(lab.prone_forearm), nullptr);
    EXPECT_EQ(lab.rig->find_child("ProneSupportForearm"), nullptr);
}

}  // namespace
