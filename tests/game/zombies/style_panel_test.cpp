// The shading lab's style panel on the live soldier: the start preset and its readouts, the preset
// buttons and the inner contours, the asset-pixel samples, what a body switch keeps, the Colt's
// pace through weapon and body changes, and the two rendering extras it switches.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sub_viewport.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/node3d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "game/models/gear.h"
#include "game/models/model_catalog.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/settings.h"
#include "game/zombies/arm_outline.h"
#include "game/zombies/native_samples.h"
#include "game/zombies/style_lab_fixture.h"
#include "game/zombies/weapon_style.h"

namespace style_lab_test {
namespace {

using combat::Runner;
using models::flanders_rifle_art;
using models::Gear;
using models::ModelCatalog;
using zombies::ArmOutline;
using zombies::NativeSamples;
using zombies::WeaponStyle;

// Null when the art has no pixel material, so callers test the pointer before reading a value
// through it.
const ShaderMaterial::Parameter* parameter(const flanders_rifle_art& art, const char* name) {
    return art.pixel_material ? art.pixel_material->get_shader_parameter(name) : nullptr;
}

// A missing parameter, one of another type and a stored false all read as false. A false result
// therefore does not prove that the parameter was ever set; the type is tested first because
// std::get throws on the wrong alternative.
bool flag(const flanders_rifle_art& art, const char* name) {
    const ShaderMaterial::Parameter* p = parameter(art, name);
    return p && std::holds_alternative<bool>(*p) && std::get<bool>(*p);
}

// The order is arm, belt, tunic, the same as in the tables below and in the arguments of
// set_parts().
std::array<bool, 3> contours(flanders_style_lab& l) {
    const auto t = l.contour_toggles();
    return {t[0]->is_pressed(), t[1]->is_pressed(), t[2]->is_pressed()};
}

// Searches the whole subtree and returns the first button whose caption matches exactly, or null.
// The tests find buttons by what the player reads, so a changed caption ends in a failed assertion
// at the caller.
Button* button_named(Node& root, const std::string& caption) {
    for (Node* n : root.find_children("*"))
        if (auto* b = dynamic_cast<Button*>(n); b && b->get_text() == caption) return b;
    return nullptr;
}

TEST_F(StyleLabTest, StartPresetAndReadouts) {
    // The stored pose rate of the lab's own scope: −1 picks "Исходная частота".
    coop->game_settings.set_override("flanders_style_lab", shell::Settings::ANIMATION_FPS, true);
    // The settings are stored before open(), because the checks below are about what the lab picks
    // up when it starts.
    coop->game_settings.set_value("flanders_style_lab", shell::Settings::ANIMATION_FPS, Variant(int64_t(-1)));
    // Reading the value back makes a refused -1 fail here, not later as a puzzling pose rate.
    ASSERT_EQ(coop->game_settings.value(shell::Settings::ANIMATION_FPS, "flanders_style_lab").as_int(0), -1);
    // The facings are stored in the global scope only, unlike the pose rate, so the lab is also
    // shown to take a value from there.
    coop->game_settings.set_value(shell::Settings::GLOBAL, shell::Settings::FACING_STEPS, Variant(int64_t(32)));
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    ASSERT_NE(art, nullptr);
    const std::array<HSlider*, 4> s = l->sliders();
    const char* readouts[4] = {"50%", "0%", "120%", "100%"};
    // The sliders count in percent, so the start values are compared as they stand and the
    // readouts only add the sign.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i]->get_value(), flanders_style_lab::START_STYLE[i]);
        EXPECT_EQ(l->readout_of(s[i])->get_text(), readouts[i]);
    }
    EXPECT_EQ(l->outline_width_slider()->get_value(), 1.0);
    EXPECT_EQ(l->readout_of(l->outline_width_slider())->get_text(), "1.00 px");
    EXPECT_EQ(l->animation_choice()->get_item_text(l->animation_choice()->get_selected()), "Исходная частота");
    EXPECT_EQ(art->animation_fps, -1);
    EXPECT_EQ(l->facing_choice()->get_selected_id(), 32);
    EXPECT_EQ(art->facing_steps, 32);
    EXPECT_EQ(l->colt_scale_slider()->get_value(), 250.0);
    // The slider holds percent and the art a factor: 250 becomes 2.5.
    EXPECT_NEAR(art->colt_scale, 2.5, 1e-9);
    EXPECT_EQ(contours(*l), (std::array<bool, 3>{true, true, true}));
    // The style reaches the art: the pixel grid and the outline are on.
    EXPECT_TRUE(flag(*art, "pixel_grid"));
    EXPECT_TRUE(flag(*art, "arm_outline") && flag(*art, "belt_outline") && flag(*art, "tunic_outline"));
    // A moved slider shows its value and applies it at once.
    s[3]->set_value(40);
    EXPECT_EQ(l->readout_of(s[3])->get_text(), "40%");
    const ShaderMaterial::Parameter* outline = parameter(*art, "outline_strength");
    ASSERT_TRUE(outline && std::holds_alternative<float>(*outline));
    // 40 on the slider reaches the shader as 0.4, with no frame run in between.
    EXPECT_NEAR(std::get<float>(*outline), 0.4f, 1e-6f);
    // The pose-rate picker: its first two entries are the art's own timing and every frame.
    l->animation_choice()->select(1);
    // The signal is raised by hand after select(), so that the lab's handler runs as it does for a
    // player's pick. The other pickers in these tests are driven the same way.
    l->animation_choice()->item_selected.emit(1);
    // Entry 1 is stored as 0, every frame, while the art's own timing is -1; the two must not be
    // confused.
    EXPECT_EQ(art->animation_fps, 0);
}

TEST_F(StyleLabTest, PresetButtonsAndInnerContours) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    struct Step {
        const char* press;
        std::array<bool, 3> before;  // set by hand first
        double slider;               // every style slider afterwards
        std::array<bool, 3> after;
    };
    // The two "Как в Порту" rows show that this preset moves the sliders to 100 but leaves the
    // contours as the player set them, while the other two presets overwrite both. A slider value
    // of -1 is a marker, not a position: it tells the loop to compare with START_STYLE.
    const Step steps[] = {
        {"Без эффектов", {true, true, true}, 0, {false, false, false}},
        {"Как в Порту", {true, false, true}, 100, {true, false, true}},
        {"Как в Порту", {false, false, false}, 100, {false, false, false}},
        {"Стартовый пресет", {false, true, false}, -1, {true, true, true}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.press);
        const auto t = l->contour_toggles();
        // The toggles are set to a known state before each press, so a row does not depend on what
        // the previous preset left behind.
        for (size_t i = 0; i < 3; ++i) t[i]->set_pressed(st.before[i]);
        Button* b = button_named(*l, st.press);
        ASSERT_NE(b, nullptr);
        b->pressed.emit();
        EXPECT_EQ(contours(*l), st.after);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(l->sliders()[i]->get_value(), st.slider < 0 ? flanders_style_lab::START_STYLE[i] : st.slider);
        EXPECT_EQ(flag(*art, "arm_outline"), st.after[0]);
        EXPECT_EQ(flag(*art, "belt_outline"), st.after[1]);
        EXPECT_EQ(flag(*art, "tunic_outline"), st.after[2]);
        ASSERT_NE(l->arm_outline(), nullptr);
        // The mask works while at least one contour is wanted and stops only when all three are
        // off.
        EXPECT_EQ(l->arm_outline()->active, st.after[0] || st.after[1] || st.after[2]);
    }
}

TEST_F(StyleLabTest, ContoursOffStopTheMaskAndOnReuseIt) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    ArmOutline* mask = l->arm_outline();
    ASSERT_NE(mask, nullptr);
    SubViewport* view = mask->viewport();
    ASSERT_NE(view, nullptr) << "the start preset switched contours on";
    EXPECT_EQ(view->get_update_mode(), SubViewport::UpdateMode::ALWAYS);
    // The mask is rendered at the size of the art's own view, so that a pixel of one corresponds
    // to the same pixel of the other.
    EXPECT_EQ(view->get_size(), art->render_view->get_size());
    ASSERT_NE(mask->mask_camera(), nullptr);
    // The mask camera sees layer bit 1 and nothing else. The art's camera has to give up that bit,
    // or the coloured copy of the body would show in the soldier's picture.
    EXPECT_EQ(mask->mask_camera()->get_cull_mask(), 1u << 1);
    EXPECT_FALSE(art->camera->get_cull_mask() & (1u << 1)) << "the art's own camera no longer sees the mask";
    mask->set_parts(false, false, false);
    EXPECT_FALSE(mask->active);
    // Switching all parts off stops the rendering but keeps the view, which is why the pointer
    // taken earlier can still be compared after the contours return.
    EXPECT_EQ(view->get_update_mode(), SubViewport::UpdateMode::DISABLED);
    EXPECT_FALSE(flag(*art, "arm_outline") || flag(*art, "belt_outline") || flag(*art, "tunic_outline"));
    // Only the belt is asked for, which is enough to restart the mask without bringing the arm
    // outline back.
    mask->set_parts(false, true, false);
    EXPECT_EQ(mask->viewport(), view) << "the built mask is used again";
    EXPECT_TRUE(mask->active);
    EXPECT_TRUE(flag(*art, "belt_outline"));
    EXPECT_FALSE(flag(*art, "arm_outline"));
    // The mask follows the art's view when a style change resizes it.
    l->sliders()[2]->set_value(200);
    EXPECT_EQ(view->get_size(), art->render_view->get_size());
    // The camera's size has to follow along with the view's, since a mask framed differently from
    // the soldier would put the contours in the wrong place.
    EXPECT_EQ(mask->mask_camera()->get_size(), art->camera->get_size());
}

TEST_F(StyleLabTest, MaskColoursOfTheBodyCopy) {
    // Arm weights by bind name, the height and the collar width of each vertex.
    EXPECT_TRUE(ArmOutline::is_lower_arm("ValveBiped.Bip01_L_Forearm"));
    // A finger counts as lower arm as well, and a clavicle as upper arm, so the two groups cover
    // the limb from shoulder to fingertips and stop at the spine.
    EXPECT_TRUE(ArmOutline::is_lower_arm("ValveBiped.Bip01_R_Finger11"));
    EXPECT_TRUE(ArmOutline::is_upper_arm("ValveBiped.Bip01_R_Clavicle"));
    EXPECT_FALSE(ArmOutline::is_upper_arm("ValveBiped.Bip01_Spine1"));
    ArrayMesh::Surface s;
    s.vertices = {{0.0f, 1.2f, 0.0f}, {0.3f, 1.0f, 0.0f}, {0.18f, 0.5f, 0.0f}};
    // With four influences a vertex, bones and weights hold 12 entries each for three vertices,
    // and vertex v starts at entry 4 * v. Unused places carry weight 0.
    s.influences = 4;
    s.bones = {0, 1, 2, 0, 1, 0, 2, 2, 2, 2, 2, 2};
    s.weights = {0.5f, 0.3f, 0.2f, 0.0f, 0.6f, 0.4f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    auto skin = Skin::create();
    // The bone numbers above are positions in this list: 0 is the upper arm, 1 the hand, 2 the
    // pelvis. Adding the binds in another order would change every expected colour.
    skin->add_named_bind("ValveBiped.Bip01_L_UpperArm", {});
    skin->add_named_bind("ValveBiped.Bip01_L_Hand", {});
    skin->add_named_bind("ValveBiped.Bip01_Pelvis", {});
    const ArrayMesh::Surface m = ArmOutline::mask_surface(s, skin.get(), nullptr);
    ASSERT_EQ(m.colors.size(), 3u);
    // The bone indices are carried over unchanged, so the copy follows the same bones as the body
    // it masks.
    EXPECT_EQ(m.bones, s.bones);
    // Red is the weight of the whole arm and blue that of the lower arm alone. Vertex 0 has 0.5 on
    // the upper arm and 0.3 on the hand, giving red 0.8 and blue 0.3; the pelvis share of 0.2
    // counts for neither.
    EXPECT_NEAR(m.colors[0].r, 0.8f, 1e-6f);
    EXPECT_NEAR(m.colors[0].b, 0.3f, 1e-6f);
    // Green carries the height, here 0.6 for a vertex at 1.2.
    EXPECT_NEAR(m.colors[0].g, 0.6f, 1e-6f);
    EXPECT_NEAR(m.colors[0].a, 1.0f, 1e-6f);
    // Vertex 1 lists the hand first, with 0.6, and the upper arm second, with 0.4. They add up to
    // a full red of 1.0, and blue is 0.6: the result depends on the bones, not on their order.
    EXPECT_NEAR(m.colors[1].r, 1.0f, 1e-6f);
    EXPECT_NEAR(m.colors[1].b, 0.6f, 1e-6f);
    EXPECT_NEAR(m.colors[1].a, 0.0f, 1e-6f);
    EXPECT_NEAR(m.colors[2].r, 0.0f, 1e-6f);
    // Alpha falls with the distance from the body's middle: 1 at x = 0, 0.5 at 0.18 and 0 at 0.3.
    EXPECT_NEAR(m.colors[2].a, 0.5f, 1e-6f);
}

TEST_F(StyleLabTest, AssetPixelSamplesReplaceTheComparedObjects) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    const std::vector<Node2D*> objects = l->compared_objects();
    const std::vector<Node2D*> groups = l->native_groups();
    // Both counts are asserted, not just expected, because the loops below index three objects and
    // three groups directly.
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_EQ(groups.size(), 3u);
    // Each sample stands on its object at its density.
    for (size_t d = 0; d < 3; ++d)
        for (size_t i = 0; i < 3; ++i) {
            // Children are matched to objects by position: child i of every group stands for
            // object i, so the order of the children matters.
            auto* sprite = dynamic_cast<Sprite2D*>(groups[d]->get_child(int(i)));
            ASSERT_NE(sprite, nullptr);
            EXPECT_TRUE(sprite->get_position().is_equal_approx(
                objects[i]->get_global_position() + NativeSamples::SAMPLES[d].pictures[i].offset, 0.01f));
            EXPECT_EQ(sprite->get_scale().x, float(NativeSamples::SAMPLES[d].step));
            EXPECT_NE(sprite->get_texture(), nullptr);
        }
    // Checks everything the switch must move together: the real objects and the samples are never
    // visible at once, only the chosen density shows, the pixelation slider is locked, and the
    // art's native step returns to 0.0 when the samples go off.
    auto check_state = [&](bool on, int density) {
        for (Node2D* o : objects) {
            EXPECT_EQ(o->is_visible(), !on);
        }
        for (size_t d = 0; d < 3; ++d) {
            EXPECT_EQ(groups[d]->is_visible(), on && int(d) == density);
        }
        EXPECT_EQ(l->sliders()[2]->is_editable(), !on);
        EXPECT_EQ(art->native_pixel_step, on ? NativeSamples::SAMPLES[size_t(density)].step : 0.0);
    };
    // Density 1 is what the first switch-on will use; while the samples are off, no group is
    // visible whatever the choice.
    check_state(false, 1);
    l->grid_enabled()->set_pressed(true);
    check_state(true, 1);
    EXPECT_NEAR(art->get_scale().x, 1.55f, 1e-5f) << "the soldier drawn at the samples' density";
    l->grid_choice()->select(2);
    l->grid_choice()->item_selected.emit(2);
    check_state(true, 2);
    // The locked pixelation is ignored while the samples show.
    l->sliders()[2]->set_value(30);
    // The slider refuses the player's hand, but set_value() from code still reaches it. The art
    // must keep the step of density 2, which is 2.0.
    EXPECT_EQ(art->native_pixel_step, 2.0);
    l->grid_enabled()->set_pressed(false);
    // Switching off has to undo the whole state even though the density was changed while the
    // samples were showing.
    check_state(false, 2);
    // "К бойцу, мешкам и ящикам" brings the fighter back to the comparison.
    l->runner()->set_position({0, 0});
    l->return_to_comparison();
    EXPECT_TRUE(l->runner()->get_position().is_equal_approx(
        l->comparison()->get_position() + Vector2{45, -60}, 0.01f));
}

TEST_F(StyleLabTest, BodySwitchKeepsWhatThePlayerSet) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    Runner* r = l->runner();
    auto* old = dynamic_cast<models::zombie_player_art*>(l->soldier());
    ASSERT_NE(old, nullptr);
    // The id is taken while the old art is alive. After the switch the pointer must not be
    // followed, whereas a lookup by id can answer that the object is gone.
    const ObjectId old_id = old->get_instance_id();
    // Choosing the body already shown changes nothing.
    l->switch_character(0);
    EXPECT_EQ(l->soldier(), old);

    // Heading and stride are set on the art itself, as no control of the panel holds them; they
    // survive only if the switch copies them from the old body to the new.
    old->wanted_yaw = 1.1;
    old->gait_time = 0.37;
    // Entries are chosen by id, not by row: 8 is the number of facings, and get_item_index() finds
    // the row that stands for it. The pose rate, weapon and headgear below work the same way.
    l->facing_choice()->select(l->facing_choice()->get_item_index(8));
    l->facing_choice()->item_selected.emit(l->facing_choice()->get_selected());
    l->animation_choice()->select(l->animation_choice()->get_item_index(24));
    l->animation_choice()->item_selected.emit(l->animation_choice()->get_selected());
    l->colt_scale_slider()->set_value(180);
    l->pistol_axes()[2]->set_value(150);
    l->lab_weapon_choice()->select(l->lab_weapon_choice()->get_item_index(Gear::id(Gear::MAUSER)));
    l->lab_weapon_choice()->item_selected.emit(l->lab_weapon_choice()->get_selected());
    l->headgear_choice()->select(l->headgear_choice()->get_item_index(2));
    l->headgear_choice()->item_selected.emit(l->headgear_choice()->get_selected());
    l->contour_toggles()[1]->set_pressed(false);
    l->sliders()[0]->set_value(70);

    l->character_choice()->select(1);
    l->character_choice()->item_selected.emit(1);
    auto* art = dynamic_cast<models::zombie_player_art*>(l->soldier());
    ASSERT_NE(art, nullptr);
    EXPECT_NE(art, old);
    // The old art may still exist right after the switch, so frames are run before asking whether
    // it was freed.
    frames(2);
    EXPECT_EQ(ObjectDB::get_as<Node>(old_id), nullptr) << "the old art is freed";
    struct Kept {
        const char* what;
        bool held;
    };
    // The percent values come back as factors: 180 as 1.8, 150 on the third axis as z = 1.5, and
    // 70 as a palette strength of 0.7. The stride phase is compared with >= because walking time
    // may have run on during the frames above, while the other values must match.
    const Kept kept[] = {
        {"body", art->character_model == ModelCatalog::GERMAN},
        {"heading", std::abs(art->wanted_yaw - 1.1) < 1e-9},
        {"stride phase", art->gait_time >= 0.37},
        {"facings", art->facing_steps == 8},
        {"pose rate", art->animation_fps == 24},
        {"pistol size", std::abs(art->colt_scale - 1.8) < 1e-9},
        {"proportions", std::abs(art->colt_axis_scale.z - 1.5f) < 1e-6f},
        {"weapon", art->weapon_stage == Gear::id(Gear::MAUSER)},
        {"report", r->weapon.report == "assets/dev/british_trail/zombie_mauser_fp.wav"},
        {"headgear recaptioned", l->headgear_choice()->get_item_text(2) == "Пикельхельм"},
        {"contours", !flag(*art, "belt_outline") && flag(*art, "arm_outline") && flag(*art, "tunic_outline")},
        {"style", std::abs(std::get<float>(*art->palette_surfaces.front().material->get_shader_parameter(
                               "palette_strength")) -
                           0.7f) < 1e-6f},
        {"new mask", l->arm_outline() && l->arm_outline()->soldier() == art},
        {"new pistol style", l->pistol_style() && l->pistol_style()->soldier() == art},
        {"ready hook", bool(r->hooks.weapon_ready_to_fire)},
    };
    // Each row is only expected, so one run names everything the switch lost instead of stopping
    // at the first loss.
    for (const Kept& k : kept) EXPECT_TRUE(k.held) << k.what;
}

TEST_F(StyleLabTest, ColtKeepsTheLabPaceThroughWeaponsAndBodies) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    Runner* r = l->runner();
    OptionButton* weapons = l->lab_weapon_choice();
    auto pick = [&](int64_t weapon) {
        weapons->select(weapons->get_item_index(weapon));
        weapons->item_selected.emit(weapons->get_selected());
    };
    // The lab's Colt has a pace of its own, 0.48 / 1.5 = 0.32 s between shots, instead of an entry
    // from Gear::INTERVALS.
    const float lab_pace = 0.48f / 1.5f;
    EXPECT_NEAR(r->weapon.sidearm_interval, lab_pace, 1e-5f);
    pick(Gear::id(Gear::MG0815));
    // Any other weapon takes its interval from the gear table, so the Colt's special pace must not
    // leak into it.
    EXPECT_NEAR(r->weapon.sidearm_interval, float(Gear::INTERVALS[Gear::id(Gear::MG0815)]), 1e-5f);
    EXPECT_EQ(r->weapon.report, "assets/dev/british_trail/zombie_mg0815_fp.wav");
    EXPECT_FALSE(r->hooks.weapon_shot_report) << "the fighter plays its own report";
    pick(Gear::id(Gear::COLT));
    // Returning to the Colt has to restore both the lab's pace and the lab's report, since the
    // machine gun replaced them.
    EXPECT_NEAR(r->weapon.sidearm_interval, lab_pace, 1e-5f);
    EXPECT_EQ(r->weapon.report, flanders_style_lab::COLT_REPORT);
    // After a body switch, and a round trip on the new body.
    pick(Gear::id(Gear::DOUBLE));
    // The body is switched with another weapon in hand. The new body must get that weapon's
    // interval, not the Colt's, and still know the lab pace when the Colt is picked next.
    l->switch_character(2);
    EXPECT_NEAR(r->weapon.sidearm_interval, float(Gear::INTERVALS[Gear::id(Gear::DOUBLE)]), 1e-5f);
    pick(Gear::id(Gear::COLT));
    EXPECT_NEAR(r->weapon.sidearm_interval, lab_pace, 1e-5f);
    // The weapons offered: every arsenal weapon but the spade, in the panel's order.
    const int64_t order[] = {Gear::id(Gear::COLT),  Gear::id(Gear::ENFIELD), Gear::id(Gear::MAUSER),
                             Gear::id(Gear::MP18),  Gear::id(Gear::MG0815),  Gear::id(Gear::VICKERS),
                             Gear::id(Gear::AUTO5), Gear::id(Gear::DOUBLE)};
    // The count is asserted first, so the loop cannot read past the list; the titles are then
    // looked up by gear id, not by row.
    ASSERT_EQ(weapons->get_item_count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(weapons->get_item_id(i), order[i]);
        EXPECT_EQ(weapons->get_item_text(i), Gear::TITLES[size_t(order[i])]);
    }
}

TEST_F(StyleLabTest, PistolStyleOfItsOwn) {
    // The views' size for a pixelation: 84 texels of styled width at 1.2 give 70, never under 16.
    EXPECT_EQ(WeaponStyle::view_size(304, 84, {84, 75}, 1.2), (Vector2i{70, 63}));
    // A pixelation of 0 divides by nothing: the view keeps the source width of 304 and the styled
    // width is ignored.
    EXPECT_EQ(WeaponStyle::view_size(304, 84, {84, 75}, 0.0).x, 304);
    // 10 / 2 gives 5 texels of width and less for the height, so both sides are raised to the
    // minimum of 16 separately, and the picture's proportions are given up.
    EXPECT_EQ(WeaponStyle::view_size(20, 10, {10, 5}, 2.0), (Vector2i{16, 16}));

    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    WeaponStyle* style = l->pistol_style();
    ASSERT_NE(style, nullptr);
    // Off at start: the pistol style sliders are locked and the pistol is in the soldier's picture.
    EXPECT_FALSE(style->active);
    for (HSlider* s : l->pistol_sliders()) {
        EXPECT_FALSE(s->is_editable());
    }
    // "Без эффектов · только размер": on, all four at 0.
    Button* clear = button_named(*l, "Без эффектов · только размер");
    ASSERT_NE(clear, nullptr);
    // A single press has to switch the independent style on, unlock the sliders and set them to 0;
    // the test does not touch the toggle itself.
    clear->pressed.emit();
    EXPECT_TRUE(l->pistol_independent()->is_pressed());
    ASSERT_TRUE(style->active);
    for (HSlider* s : l->pistol_sliders()) {
        EXPECT_TRUE(s->is_editable());
        EXPECT_EQ(s->get_value(), 0.0);
    }
    ASSERT_NE(style->gun(), nullptr);
    // The mask is compared as a whole: the pistol sits on bit 3 alone. Had it kept bit 0 too, it
    // would be drawn a second time in the soldier's picture.
    EXPECT_EQ(style->gun()->get_layer_mask(), 1u << 3) << "the pistol drawn in its own view";
    ASSERT_NE(style->overlay(), nullptr);
    EXPECT_TRUE(style->overlay()->is_visible());
    EXPECT_EQ(style->color_view()->get_update_mode(), SubViewport::UpdateMode::ALWAYS);
    // Palette and smoothing at 0: the pistol shows its own materials.
    ASSERT_FALSE(style->palette_materials.empty());
    // The art lists all its surfaces together, so the pistol's are picked out by their palette
    // material. At zero strength such a surface has to show its own material, not the palette one.
    for (const auto& s : art->palette_surfaces) {
        if (s.material == style->palette_materials.front()) {
            EXPECT_EQ(s.mesh->get_active_material(s.surface), s.own);
        }
    }
    // Pixelation 1.2 with the styled width: the views 70 texels wide, the overlay over the art.
    l->pistol_sliders()[0]->set_value(40);
    l->pistol_sliders()[2]->set_value(120);
    EXPECT_EQ(style->color_view()->get_size().x,
              WeaponStyle::view_size(art->source_frame_size.x, art->stylized_frame_width, art->render_view->get_size(),
                                     1.2)
                  .x);
    // The width is the styled frame width divided by 1.2 and rounded to the nearest texel,
    // computed here without view_size() so that the helper is not checked only against itself.
    EXPECT_EQ(style->color_view()->get_size().x, int(std::lround(art->stylized_frame_width / 1.2)));
    // Scale times view width must equal the width of the art's view. A coarser view is thus
    // stretched more, and the pistol keeps its size while its pixels grow.
    EXPECT_NEAR(style->overlay()->get_scale().x * style->color_view()->get_size().x, art->render_view->get_size().x,
                1e-3);
    for (const auto& s : art->palette_surfaces) {
        if (s.material == style->palette_materials.front()) {
            // With the palette at 40 the same surfaces must have changed over to the palette
            // material, the reverse of the check at 0.
            EXPECT_EQ(s.mesh->get_active_material(s.surface), Material3DRef(s.material));
        }
    }
    // Off again: the pistol back in the soldier's own picture.
    l->pistol_independent()->set_pressed(false);
    EXPECT_FALSE(style->active);
    // The mask has to be exactly bit 0 again; left on bit 3, the pistol would vanish along with
    // the overlay that showed it.
    EXPECT_EQ(style->gun()->get_layer_mask(), 1u);
    EXPECT_FALSE(style->overlay()->is_visible());
    // As with the contour mask, the view is kept and only its updates stop.
    EXPECT_EQ(style->color_view()->get_update_mode(), SubViewport::UpdateMode::DISABLED);
}

TEST_F(StyleLabTest, AnArtWithoutThePistolMeshKeepsThePistolStyleOff) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    flanders_rifle_art* art = l->soldier();
    // The pistol's meshes taken off the art, as a broken asset would come.
    art->props.erase("colt");
    // This object is built after the meshes were taken away and is separate from the lab's own
    // pistol style, so it starts its search on an art with no pistol.
    WeaponStyle broken(art);
    broken.set_enabled(true);
    EXPECT_FALSE(broken.active);
    // A failed enable must leave nothing half built: no views, and not active.
    EXPECT_FALSE(broken.has_views());
    // Both calls are made with no views in existence, so neither may count on set_enabled() having
    // succeeded.
    broken.set_style(0.5, 0, 1.2, 1, 1);
    broken.dispose();
    // A fresh object on a gone art does nothing at all.
    WeaponStyle orphan(nullptr);
    orphan.set_enabled(true);
    EXPECT_FALSE(orphan.active);
    // The contour mask keeps to the same rule: with no art, asking for all three parts leaves it
    // inactive.
    ArmOutline none(nullptr);
    none.set_parts(true, true, true);
    EXPECT_FALSE(none.active);
}

}  // namespace
}  // namespace style_lab_test
