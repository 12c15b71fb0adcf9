// The animation lab's skins and clip list: each skin's default clip and its unarmed run, the list's
// order and titles, "+ Клип" filling the first gap, the baked run's keys, and a skin's unsaved edits
// kept across a visit to another skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation_lab_fixtures.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/spin_box.h"
#include "game/rig/march.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;

namespace {

// Returns the rows in display order, so one comparison with a vector checks their number, order
// and text together.
std::vector<std::string> picker_titles(const OptionButton& picker) {
    std::vector<std::string> out;
    for (int i = 0; i < picker.get_item_count(); ++i) out.push_back(picker.get_item_text(i));
    return out;
}

// The three cases run on one lab, so a skin is entered from the state the case before it left
// behind. Opening "idle" first matters for skin 1: its default is "qrv_fire_standing", so the case
// passes only if select_skin goes back to the default instead of keeping the clip shown.
TEST(AnimationLabSkins, EachSkinOpensItsDefaultClipAndOnlyTheBritishOneRunsUnarmed) {
    struct Case {
        int skin;
        const char* default_clip;
        bool unarmed_run;
        const char* skin_title;
    };
    const Case cases[] = {{1, "qrv_fire_standing", true, "Британец"},
                          {2, "idle", false, "Немец · MG 08/15"},
                          {3, "idle", false, "Немец · Mauser"}};
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        lab.select_clip(std::string_view("idle"));
        lab.select_skin(c.skin);
        EXPECT_EQ(lab.skin, c.skin);
        EXPECT_EQ(lab.clip_id, c.default_clip);
        EXPECT_EQ(lab.clip_picker->get_item_text(lab.clip_picker->get_selected()), AnimationLab::clip_title(c.default_clip));
        EXPECT_EQ(lab.skin_picker->get_item_text(lab.skin_picker->get_selected()), c.skin_title);
        EXPECT_EQ(lab.library->has(AnimationLab::UNARMED_RUN), c.unarmed_run);
        // An address comparison, not one of contents: the current library has to be the entry
        // inside `libraries`, so that an edit made through it stays with the skin when another one
        // is shown.
        EXPECT_EQ(lab.library, &lab.libraries.at(c.skin));
        EXPECT_EQ(lab.joint, rig::SPINE);
        EXPECT_FALSE(lab.dirty[c.skin]);
    }
}

TEST(AnimationLabSkins, TheListFollowsTheFixedOrderThenTheLibrarysOwnWithTitles) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    // The British list: the fixed order, every built-in clip and the unarmed run.
    std::vector<std::string> british;
    // "aim" has a place in the fixed order but no row in the British list, so it is left out of
    // the expected titles.
    for (std::string_view id : AnimationLab::CLIP_ORDER)
        if (id != "aim") british.push_back(AnimationLab::clip_title(id));
    EXPECT_EQ(picker_titles(*lab.clip_picker), british);
    EXPECT_EQ(lab.clip_picker->get_item_text(2), "Бег без оружия");

    // A German library of "idle" and two clips of its own, listed after it in the library's order.
    rig::ClipLibrary own;
    // The order of these calls is the point. "idle" is set last yet has to be listed first,
    // because it belongs to the fixed order; "zzz" stays ahead of "clip_02" because it was set
    // earlier, which sorting by id would reverse.
    own.set("zzz", *lab.libraries.at(1).find("idle"));
    own.set("clip_02", *lab.libraries.at(1).find("idle"));
    own.set("idle", *lab.libraries.at(1).find("idle"));
    // The library is replaced before its skin is selected, so that select_skin fills the picker
    // from the new contents.
    lab.libraries[3] = own;
    lab.select_skin(3);
    EXPECT_EQ(picker_titles(*lab.clip_picker), (std::vector<std::string>{"Стойка", "zzz", "Клип 02"}));
    EXPECT_EQ(lab.clip_id, "idle");

    struct Title {
        const char* id;
        const char* title;
    };
    // A number after "clip_" keeps its leading zero, what follows "clip_lewis_" is carried over
    // whether it is a number or a word, and an id with no title of its own, such as "zzz", is
    // shown as it is.
    for (const Title& t : {Title{"clip_07", "Клип 07"}, Title{"clip_lewis_07", "Клип Lewis · 07"},
                           Title{"clip_lewis_fire", "Клип Lewis · fire"}, Title{"run_unarmed", "Бег без оружия"},
                           Title{"throw_underhand", "Предмет · Бросок под ноги"}, Title{"zzz", "zzz"}})
        EXPECT_EQ(AnimationLab::clip_title(t.id), t.title) << t.id;
}

TEST(AnimationLabSkins, ANewClipTakesTheFirstFreeNumberAndStandsAtRest) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    // Copied by value, since the library that find points into is changed by the calls that
    // follow.
    const rig::RigClip idle = *lab.library->find("idle");
    lab.library->set("clip_01", idle);
    lab.library->set("clip_03", idle);
    lab.add_clip();
    ASSERT_EQ(lab.clip_id, "clip_02");
    EXPECT_TRUE(lab.dirty[lab.skin]);
    EXPECT_EQ(lab.clip_picker->get_item_text(lab.clip_picker->get_selected()), "Клип 02");
    // A reference to the clip on show; it is read before the second add_clip, which puts another
    // clip on show.
    const rig::RigClip& made = *lab.motion;
    EXPECT_DOUBLE_EQ(made.length, 1.0);
    EXPECT_TRUE(made.is_looping());
    const auto rest = lab.rig->rest_offsets();
    // A joint has a position track and a rotation track. With a single key in each, at the joint's
    // rest offset and at zero turn, the pose is the same over the whole second.
    for (rig::Joint j : rig::ALL_JOINTS) {
        const auto& position = made.tracks[size_t(rig::Clips::position_track(j))].keys;
        const auto& turn = made.tracks[size_t(rig::Clips::rotation_track(j))].keys;
        ASSERT_EQ(position.size(), 1u);
        ASSERT_EQ(turn.size(), 1u);
        EXPECT_EQ(position[0].time, 0.0);
        EXPECT_EQ(position[0].value.as_vector2(), rest[j]);
        EXPECT_EQ(turn[0].value.as_float(), 0.0);
    }
    // The next one fills the gap after it.
    lab.add_clip();
    // 01, 02 and 03 are taken by now, the middle one by the first add_clip, so the search stops at
    // 04.
    EXPECT_EQ(lab.clip_id, "clip_04");
}

TEST(AnimationLabSkins, TheBakedRunKeysTheArmsAtEverySampleAndTheRestAtTheWalkingKeys) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    const rig::RigClip* run = lab.library->find(AnimationLab::UNARMED_RUN);
    ASSERT_NE(run, nullptr);
    EXPECT_DOUBLE_EQ(run->length, rig::March::DURATION);
    EXPECT_TRUE(run->is_looping());
    EXPECT_TRUE(rig::Clips::compatible(*lab.library, *lab.rig));
    for (rig::Joint j : rig::ALL_JOINTS) {
        // The joints that hold the weapon count as the arms here; all others are expected to have
        // the sparser keys.
        const bool arm = std::find(AnimationLab::GRIP_JOINTS.begin(), AnimationLab::GRIP_JOINTS.end(), j) !=
                         AnimationLab::GRIP_JOINTS.end();
        // Position and rotation must have equally many keys: 17 for an arm, which makes 16 steps
        // through the run, and 5 elsewhere, which makes 4.
        for (int track : {rig::Clips::position_track(j), rig::Clips::rotation_track(j)})
            EXPECT_EQ(run->tracks[size_t(track)].keys.size(), arm ? 17u : 5u) << rig::JOINT_IDS[j];
    }
    // Baking is not an edit; the run's clip shows with a bare far fist, put back on the next clip.
    EXPECT_FALSE(lab.dirty[lab.skin]);
    lab.select_clip(std::string_view(AnimationLab::UNARMED_RUN));
    ASSERT_TRUE(lab.saved_free_hand.has_value());
    EXPECT_EQ(lab.clip_fit_label->get_text(), "Клип рассчитан на: без оружия");
    Node* far_hand = lab.rig->joint(rig::REAR_FOREARM);
    auto* sleeve = dynamic_cast<Sprite2D*>(far_hand->get_child(0));
    // The cast gives null if the forearm's first child is not a sprite, so the test stops here
    // before using it.
    ASSERT_NE(sleeve, nullptr);
    EXPECT_FALSE(sleeve->is_visible());
    lab.select_clip(std::string_view("idle"));
    EXPECT_FALSE(lab.saved_free_hand.has_value());
    EXPECT_TRUE(sleeve->is_visible());
}

TEST(AnimationLabSkins, UnsavedEditsOfASkinSurviveAVisitToAnother) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.select_clip(std::string_view("idle"));
    lab.seek(0.3);
    lab.angle_field->set_value(21);
    lab.set_key();
    ASSERT_TRUE(lab.dirty[1]);
    // Kept as a copy, because `motion` follows the clip on show and will belong to another skin
    // after the next call.
    const rig::RigClip edited = *lab.motion;
    lab.select_skin(3);
    EXPECT_FALSE(lab.dirty[3]);
    EXPECT_EQ(lab.equipped_weapon_index, 0);
    lab.select_skin(1);
    EXPECT_TRUE(lab.dirty[1]);
    // The default clip opens again; the edit is still in the library.
    EXPECT_EQ(lab.clip_id, "qrv_fire_standing");
    // Looked up by id rather than through `motion`, since returning to the skin opened its default
    // clip and not the edited one.
    EXPECT_TRUE(rig::Clips::same_clip(*lab.library->find("idle"), edited));
}

}  // namespace
