// The rifle art overlay, the march's leg pieces and the lying gunner's patches: pieces cut from the
// forged sheets, pinned at their frames' poses, shown frame by frame and taken off again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/march.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// Checks art pieces by putting them back where they were cut: the rig takes the pose of a frame,
// and every opaque pixel of a piece must land on the sheet pixel it came from. Pieces hang from
// bones, so posing the rig moves them, while seek or show_leg_frame only chooses which are
// visible; a test has to do both. The rig's art is fitted before an overlay is built on it.
// Overlays hand out object ids rather than pointers, and detaching has to leave the rig as it was
// found. Other tests check the computed march and gunner keys against measured sheet points.
std::unique_ptr<Rig> atlas_rig() {
    auto rig = fixtures::rig_of();
    rig->fit_enfield_art_to_qrv(true, false);
    return rig;
}

// A clip with a single key shows that key at any time, so sampling at 0 gives the wanted pose even
// when the key's own time is later.
void pose(Rig& rig, const ClipKey& key) {
    RigClip c = Clips::clip(rig, 1.0, false, {key});
    Clips::sample_pose(rig, c, 0.0);
}

// Resolves an id from an overlay's lists; the object belongs to the scene, so callers must not
// keep it past a detach.
Sprite2D* piece(ObjectId id) {
    return ObjectDB::get_as<Sprite2D>(id);
}

// The piece's frame in rig space, through its bone.
Transform2D placed(Rig& rig, Sprite2D* p) {
    // Pieces are direct children of a bone, so one bone transform and the piece's own transform
    // are enough to place it.
    auto* bone = dynamic_cast<Bone*>(p->get_parent());
    return rig.rig_transform(bone->joint()) * p->get_transform();
}

// Unrotated at its frame's pose, the piece's opaque pixels lie on the very sheet pixels they were
// cut from.
::testing::AssertionResult reproduces(Rig& rig, Sprite2D* p, const Image& sheet, int frame) {
    // Does three checks in turn: no rotation, a whole-pixel corner, then equal colours. The first
    // two must hold before pixels can be paired at all.
    Transform2D t = placed(rig, p);
    if (std::fabs(t.get_rotation()) > 1e-4f)
        return ::testing::AssertionFailure() << "turned by " << t.get_rotation();
    // ART_ORIGIN carries a point from rig space into the pixel coordinates of one sheet cell.
    Vector2 corner = t.origin + Rifle::ART_ORIGIN;
    Vector2i c(int(std::lround(corner.x)), int(std::lround(corner.y)));
    // Rounding alone would hide an error of up to half a pixel, so the unrounded corner must
    // already lie on the grid.
    if (!fixtures::near(corner, Vector2(c), 1e-3f))
        return ::testing::AssertionFailure() << "off the pixel grid";
    const Image& img = std::dynamic_pointer_cast<ImageTexture>(p->get_texture())->get_image();
    // Counted so that an empty picture fails; with nothing to compare, the loop would otherwise
    // pass.
    int opaque = 0;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            Color have = img.get_pixel(x, y);
            // Clear pixels are skipped because a piece's rectangle may also cover parts of the
            // drawing that belong to other pieces.
            if (have.a < 0.5f) continue;
            ++opaque;
            // Frames lie side by side in cells 128 pixels wide. For frame 2, a corner at column 40
            // and x = 3 the sheet column is 256 + 43 = 299.
            Color want = sheet.get_pixel(frame * 128 + c.x + x, c.y + y);
            if (have != want) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    if (opaque == 0) return ::testing::AssertionFailure() << "no opaque pixel";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Covers every frame of every rifle clip, since each frame has its own key and is cut at its own
// pose.
TEST(RifleOverlay, EveryArtFrameReproducesItsSheet) {
    for (const Rifle::Clip& clip : Rifle::CLIPS) {
        SCOPED_TRACE(clip.id);
        auto rig = atlas_rig();
        // Fitted again because atlas_rig uses the upright setting; the lying clip needs the other
        // one, and needs it before the overlay is built.
        rig->fit_enfield_art_to_qrv(true, clip.id == "qrv_fire_prone");
        Parts overlay(*rig, clip.id);
        ASSERT_TRUE(overlay.is_attached());
        std::shared_ptr<const Image> sheet = rig->pictures().image(clip.texture);
        // Pieces cut from a placeholder would match that placeholder perfectly and prove nothing,
        // so the real sheet is required.
        ASSERT_FALSE(rig->pictures().is_placeholder(clip.texture));
        std::vector<ClipKey> keys = Rifle::keys(*rig, clip.id);
        const bool prone = clip.id == "qrv_fire_prone";
        for (int f = 0; f < int(clip.frames.size()); ++f) {
            SCOPED_TRACE(f);
            // Keys and frames share an index. The pose goes on before the comparison because a
            // piece lies unrotated only at the pose of the frame it was cut from.
            pose(*rig, keys[size_t(f)]);
            overlay.seek(f);
            const Parts::PiecePair& sleeve = overlay.sleeve_pairs()[size_t(f)];
            EXPECT_TRUE(piece(sleeve.upper)->is_visible());
            EXPECT_TRUE(reproduces(*rig, piece(sleeve.upper), *sheet, f));
            EXPECT_TRUE(reproduces(*rig, piece(sleeve.lower), *sheet, f));
            // The upright clips have one leg set, cut from frame 0 and reused, so it is compared
            // only there. The lying clip has a set for each frame.
            const int set = prone ? f : 0;
            if (prone || f == 0)
                for (ObjectId id : overlay.leg_sets()[size_t(set)]) {
                    EXPECT_TRUE(piece(id)->is_visible());
                    EXPECT_TRUE(reproduces(*rig, piece(id), *sheet, f));
                }
            // The lying clip compares the supporting arm only in its first two frames; for frame 2
            // both pairs are hidden, as the seek test checks.
            if (prone && f < 2) {
                EXPECT_TRUE(reproduces(*rig, piece(overlay.support_pairs()[size_t(f)].lower), *sheet, f));
                EXPECT_TRUE(reproduces(*rig, piece(overlay.support_pairs()[size_t(f)].upper), *sheet, f));
            }
            // The rifle is drawn over the sleeve only while it sits at the shoulder.
            EXPECT_EQ(Attachment::weapon_sprite(*rig)->get_z_index(), f < Parts::shouldered_frames(clip.id)
                                                                          ? Parts::SHOULDERED_WEAPON_DEPTH
                                                                          : Manual::WEAPON_DEPTH);
        }
        // The backpack and collar reproduce frame 0.
        pose(*rig, keys[0]);
        for (ObjectId id : overlay.torso_details())
            EXPECT_TRUE(reproduces(*rig, piece(id), *sheet, 0));
        EXPECT_EQ(overlay.torso_details().size(), prone ? 1u : 2u);
    }
}

// Covers what seek shows in each of the three stances, including frames past the last one.
TEST(RifleOverlay, SeekShowsOneFrameAndKeepsTheLastLegSet) {
    auto rig = atlas_rig();
    Parts standing(*rig, "qrv_fire_standing");
    ASSERT_EQ(standing.leg_sets().size(), 1u);
    ASSERT_EQ(standing.sleeve_pairs().size(), 4u);
    // The clip has four sleeve pairs, so 7 matches none of them and every sleeve must be hidden,
    // while the legs stay in view.
    for (int f : {0, 1, 2, 3, 7}) {
        standing.seek(f);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(piece(standing.sleeve_pairs()[i].upper)->is_visible(), int(i) == f) << f;
        for (ObjectId id : standing.leg_sets()[0])
            EXPECT_TRUE(piece(id)->is_visible()) << f;
    }
    // The one leg set follows the legs' 2 px forward shift of frame 1.
    std::vector<ClipKey> keys = Rifle::keys(*rig, "qrv_fire_standing");
    Sprite2D* near_boot = piece(standing.leg_sets()[0].back());
    // The same boot is measured under two poses. No piece is swapped in between, so the 2 px can
    // only come from the bone it hangs on.
    pose(*rig, keys[0]);
    const Vector2 at_cut = placed(*rig, near_boot).origin;
    pose(*rig, keys[1]);
    EXPECT_TRUE(fixtures::near(placed(*rig, near_boot).origin, at_cut + Vector2(2, 0), 1e-3f));
    standing.detach();

    auto lying = atlas_rig();
    Parts prone(*lying, "qrv_fire_prone");
    ASSERT_EQ(prone.leg_sets().size(), 3u);
    // No far thigh or shin piece; their atlas sprites stay hidden.
    EXPECT_EQ(prone.leg_sets()[0].size(), 4u);
    // The name "Part" picks out the atlas sprites and leaves aside pieces that the overlay hung on
    // the same bones. The far arm is included since its own pieces take over.
    for (Joint j : {REAR_THIGH, REAR_SHIN, REAR_ARM, REAR_FOREARM})
        for (int i = 0; i < lying->joint(j)->get_child_count(); ++i)
            if (auto* s = dynamic_cast<Sprite2D*>(lying->joint(j)->get_child(i));
                s && s->get_name() == "Part") {
                EXPECT_FALSE(s->is_visible()) << JOINT_IDS[j];
            }
    prone.seek(2);
    for (const Parts::PiecePair& p : prone.support_pairs())
        EXPECT_FALSE(piece(p.lower)->is_visible());
    prone.seek(9);  // past the last: no sleeve, the last leg set
    // Frame 9 falls back to the last leg set, index 2, and the first set must be hidden so that
    // two pairs of legs are not drawn at once.
    for (ObjectId id : prone.leg_sets()[2])
        EXPECT_TRUE(piece(id)->is_visible());
    for (ObjectId id : prone.leg_sets()[0])
        EXPECT_FALSE(piece(id)->is_visible());

    auto kneeling = atlas_rig();
    Parts kneel(*kneeling, "qrv_fire_kneeling");
    EXPECT_EQ(kneel.leg_sets()[0].size(), 5u);  // no far boot
    // Counts every sprite on the bone, atlas and overlay alike: leaving out the boot piece must
    // not bring the atlas boot back.
    int boots_shown = 0;
    for (int i = 0; i < kneeling->joint(REAR_BOOT)->get_child_count(); ++i)
        if (auto* s = dynamic_cast<Sprite2D*>(kneeling->joint(REAR_BOOT)->get_child(i)))
            boots_shown += s->is_visible();
    EXPECT_EQ(boots_shown, 0);
}

// Compares the rig before the overlay and after detach, then repeats both calls to show that a
// detached overlay no longer acts on the rig.
TEST(RifleOverlay, DetachRestoresTheRigOnceAndSeekAfterItDoesNothing) {
    auto rig = atlas_rig();
    // Two counts catch two kinds of damage: the total shows pieces left behind, the visible number
    // shows sprites not restored.
    auto count_visible = [&] {
        int n = 0, children = 0;
        for (Bone* b : rig->joints)
            for (int i = 0; i < b->get_child_count(); ++i)
                if (auto* s = dynamic_cast<Sprite2D*>(b->get_child(i))) n += s->is_visible(), ++children;
        return std::pair(n, children);
    };
    // A sprite hidden before the overlay stays hidden after it.
    Bone* shin = rig->joint(SHIN);
    // With this sprite hidden beforehand, a detach that simply showed everything would raise the
    // visible count and fail.
    dynamic_cast<Sprite2D*>(shin->get_child(shin->get_child_count() - 1))->hide();
    const auto before = count_visible();
    Parts overlay(*rig, "qrv_fire_standing");
    overlay.seek(1);
    // Makes sure the overlay really added sprites; otherwise the equal counts after detach would
    // mean nothing.
    EXPECT_GT(count_visible().second, before.second);
    overlay.detach();
    EXPECT_EQ(count_visible(), before);
    EXPECT_EQ(Attachment::weapon_sprite(*rig)->get_z_index(), Manual::WEAPON_DEPTH);
    overlay.detach();
    // A seek after detach must not raise the weapon's depth again, though frame 0 would do so on
    // an attached overlay.
    overlay.seek(0);
    EXPECT_EQ(count_visible(), before);
    EXPECT_EQ(Attachment::weapon_sprite(*rig)->get_z_index(), Manual::WEAPON_DEPTH);
    EXPECT_FALSE(overlay.is_attached());
}

// An overlay for the body alone, as the lying gunner uses it: the arms and the weapon are left for
// other code to pose and draw.
TEST(RifleOverlay, WithoutSleevesTheArmsAndWeaponStay) {
    auto rig = atlas_rig();
    Parts overlay(*rig, "qrv_fire_kneeling", false, true);
    // With no shouldered frames, seek has no reason to lift the weapon above a sleeve, so its
    // depth stays normal in every frame.
    EXPECT_EQ(overlay.shouldered_count(), 0);
    EXPECT_TRUE(overlay.sleeve_pairs().empty());
    for (int f = 0; f < 4; ++f) {
        overlay.seek(f);
        EXPECT_EQ(Attachment::weapon_sprite(*rig)->get_z_index(), Manual::WEAPON_DEPTH);
    }
    // Nothing replaces the arm here, so its own sprites must not be hidden.
    for (Joint j : {ARM, FOREARM})
        for (int i = 0; i < rig->joint(j)->get_child_count(); ++i)
            if (auto* s = dynamic_cast<Sprite2D*>(rig->joint(j)->get_child(i))) {
                EXPECT_TRUE(s->is_visible());
            }
    // A rig re-assembled under the overlay takes its pieces along; the overlay frees nothing twice.
    rig->assemble(Rig::MANUAL_ENFIELD);
    // The ids held by the overlay may no longer resolve after the re-assembly, so both calls have
    // to cope with pieces that are gone.
    overlay.seek(1);
    overlay.detach();
}

// The keys are computed from rest offsets alone, so no rig, picture or sheet is needed to check
// them.
TEST(MarchPoses, LegAnglesLiftsAndTheLoop) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    std::vector<ClipKey> keys = March::keys(rest);
    ASSERT_EQ(keys.size(), 4u);
    // The closing key repeats the first one, so the loop has no jump. Only its time differs, which
    // is cleared before comparing.
    ClipKey last = keys[3];
    last.time = 0;
    EXPECT_EQ(last, keys[0]);
    // The third key at 0.4 s means steps of 0.2 s: three poses, then the closing key.
    EXPECT_DOUBLE_EQ(keys[2].time, 0.4);
    constexpr float DEG = 3.14159265358979323846f / 180.0f;
    // Adds up the turns down to the joint and folds the result into -180 to 180, so that a sum of
    // 314 degrees, for example, reads as -46.
    auto absolute = [&](const ClipKey& k, Joint j) {
        return std::remainder(fixtures::key_frames(rest, k)[j].get_rotation() / DEG, 360.0f);
    };
    EXPECT_NEAR(absolute(keys[1], SHIN), 0.0f, 1e-3f);
    EXPECT_NEAR(absolute(keys[1], THIGH), 59.036f, 1e-2f);
    EXPECT_NEAR(absolute(keys[0], REAR_THIGH), -46.0f, 1e-3f);
    // The carried rifle's muzzle and both wrists on the measured points.
    for (int f = 0; f < 3; ++f) {
        // The carry points are measured on the sheet, so each rig-space point gets ART_ORIGIN
        // added before the comparison.
        PerJoint<Transform2D> w = fixtures::key_frames(rest, keys[size_t(f)]);
        const March::Carry& c = March::CARRY[size_t(f)];
        EXPECT_TRUE(fixtures::near(w[WEAPON].xform(Manual::rifle_anchor("muzzle")) + Rifle::ART_ORIGIN,
                                   c.muzzle, 2e-3f));
        EXPECT_TRUE(fixtures::near(w[FOREARM].xform(Stances::TRIGGER_WRIST) + Rifle::ART_ORIGIN, c.near_wrist,
                                   2e-3f));
        EXPECT_TRUE(fixtures::near(w[REAR_FOREARM].xform(Stances::SUPPORT_WRIST) + Rifle::ART_ORIGIN,
                                   c.far_wrist, 2e-3f));
    }
    // Unarmed: odd steps lift the body and hips, never the knees, ankles or weapon bone.
    std::vector<ClipKey> walk = March::unarmed_keys(rest);
    // Four steps and a closing key; the fourth key at 0.45 s gives 0.15 s for each step.
    ASSERT_EQ(walk.size(), 5u);
    EXPECT_DOUBLE_EQ(walk[3].time, 0.45);
    PerJoint<Transform2D> odd = fixtures::key_frames(rest, walk[1]);
    // y grows downward, so subtracting this vector raises a point.
    const Vector2 up(0, March::UNARMED_LIFT);
    for (const auto& [j, p] : March::CORE)
        EXPECT_TRUE(fixtures::near(odd[j].origin + Rifle::ART_ORIGIN, p - up, 1e-3f)) << JOINT_IDS[j];
    EXPECT_TRUE(fixtures::near(odd[THIGH].origin + Rifle::ART_ORIGIN, March::UNARMED_NEAR_HIP - up, 1e-3f));
    EXPECT_TRUE(
        fixtures::near(odd[REAR_THIGH].origin + Rifle::ART_ORIGIN, March::UNARMED_FAR_HIP - up, 1e-3f));
    // The knee is compared without the lift: the hip above it has risen, so the thigh has to turn
    // or shift to keep the knee on its point.
    EXPECT_TRUE(fixtures::near(odd[SHIN].origin + Rifle::ART_ORIGIN, March::UNARMED_NEAR[1].knee, 1e-3f));
    EXPECT_TRUE(fixtures::near(odd[WEAPON].origin + Rifle::ART_ORIGIN, March::UNARMED_WEAPON, 1e-3f));
    ClipKey fifth = walk[4];
    fifth.time = 0;
    EXPECT_EQ(fifth, walk[0]);
}

// Leg pieces are cut once for all three frames and then switched by visibility; the bare fist is a
// separate patch on the far forearm.
TEST(MarchPoses, LegPiecesAndTheBareFist) {
    auto rig = fixtures::rig_of();
    std::vector<ClipKey> keys = March::keys(*rig);
    std::shared_ptr<const Image> sheet = rig->pictures().image(March::SHEET);
    auto lists = March::attach_leg_parts(*rig, keys, *sheet);
    ASSERT_EQ(lists.size(), 3u);
    // Starting at -1 hides everything first, so the later counts do not depend on what was visible
    // after attaching.
    for (int f : {-1, 0, 1, 2}) {
        March::show_leg_frame(lists, f);
        int shown = 0;
        for (const auto& list : lists)
            for (ObjectId id : list)
                shown += piece(id)->is_visible();
        // Six pieces make both legs: thigh, shin and boot on each side. More would mean that an
        // earlier frame was left showing.
        EXPECT_EQ(shown, f < 0 ? 0 : 6) << f;
        if (f < 0) continue;
        pose(*rig, keys[size_t(f)]);
        for (ObjectId id : lists[size_t(f)])
            EXPECT_TRUE(reproduces(*rig, piece(id), *sheet, f)) << f;
    }
    March::fit_free_hand(*rig, 8);
    Bone* far = rig->joint(REAR_FOREARM);
    std::vector<Sprite2D*> sprites;
    for (int i = 0; i < far->get_child_count(); ++i)
        if (auto* s = dynamic_cast<Sprite2D*>(far->get_child(i))) sprites.push_back(s);
    // The fist is added beside the old forearm sprite, which is hidden and not removed, so the
    // bone ends up with two sprites.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_FALSE(sprites[0]->is_visible());
    EXPECT_TRUE(sprites[1]->is_visible());
    const Image& hand = std::dynamic_pointer_cast<ImageTexture>(sprites[1]->get_texture())->get_image();
    EXPECT_EQ(hand.get_size(), Vector2i(12, 8));
    EXPECT_EQ(hand.get_pixel(7, 3), Color::html("#865d20"));
    // Opaque at column 8 and clear at column 11: the hand ends before the right edge of its
    // 12-pixel picture.
    EXPECT_EQ(hand.get_pixel(8, 3).a, 1.0f);
    EXPECT_EQ(hand.get_pixel(11, 3).a, 0.0f);
    EXPECT_EQ(sprites[1]->get_position(), Vector2(-4, -3));
}

// Covers the gunner's timing and keys without a rig: the muzzle flash, the choice of sheet, and
// the hands in both clips.
TEST(ProneGunner, BurstReloadFlashAndSheets) {
    const struct {
        double seconds;
        int frame;
    } flashes[] = {{0, -1}, {0.04, 0}, {0.07, 1}, {0.09, -1}, {0.22, 0}, {0.54, -1}, {-0.14, 0}};
    // flash_frame takes a fraction of the 0.54 s burst. Shots start at 0, 0.18 and 0.36, so 0.22
    // is 0.04 into the second shot and shows frame 0, just as 0.04 does. A negative time wraps:
    // -0.14 becomes 0.40, again 0.04 into a shot.
    for (const auto& f : flashes)
        EXPECT_EQ(ProneMG::flash_frame(f.seconds / 0.54), f.frame) << f.seconds;
    // A full turn shows no flash, just like the start, and a phase that is not a number must give
    // no flash rather than a frame index.
    EXPECT_EQ(ProneMG::flash_frame(1.0), -1);
    EXPECT_EQ(ProneMG::flash_frame(NAN), -1);
    EXPECT_EQ(ProneMG::reference_sheet("mg08"), ProneMG::MG08_REFERENCE);
    // Only "mg08" in this test has a sheet of its own; other ids, even an empty one, fall back to
    // the Lewis sheet.
    for (const char* id : {"lewis", "", "enfield"})
        EXPECT_EQ(ProneMG::reference_sheet(id), ProneMG::LEWIS_REFERENCE);

    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    std::vector<HandSample> burst = ProneMG::firing_frames();
    // Three shots of three samples each, 0.18 s apart, and a closing sample at 0.54.
    ASSERT_EQ(burst.size(), 10u);
    const double times[] = {0, 0.035, 0.105, 0.18, 0.215, 0.285, 0.36, 0.395, 0.465, 0.54};
    for (size_t i = 0; i < burst.size(); ++i)
        EXPECT_NEAR(burst[i].time, times[i], 1e-9);
    // An unknown clip id gives the firing keys, so a caller always has keys to play.
    EXPECT_EQ(ProneMG::keys(rest, "anything"), ProneMG::keys(rest, ProneMG::FIRE));
    // At the ready the near hand holds the grip at (75, 85.5) and the far hand the support at
    // (87, 82.5); the body keeps the prone fire pose.
    for (std::string_view id : ProneMG::CLIPS) {
        ClipKey ready = ProneMG::keys(rest, id)[0];
        PerJoint<Transform2D> w = fixtures::key_frames(rest, ready);
        EXPECT_TRUE(
            fixtures::near(w[FOREARM].xform(Stances::TRIGGER_WRIST) + Rifle::ART_ORIGIN, {75, 85.5f}, 2e-3f));
        EXPECT_TRUE(fixtures::near(w[REAR_FOREARM].xform(Stances::SUPPORT_WRIST) + Rifle::ART_ORIGIN,
                                   {87, 82.5f}, 2e-3f));
        PerJoint<Transform2D> body =
            fixtures::key_frames(rest, Rifle::keys(rest, ProneMG::BODY_REFERENCE)[0]);
        // The gunner's keys move the arms and the weapon, but the spine has to match the rifle
        // pose, because the body art is cut for that one.
        EXPECT_TRUE(fixtures::near(w[SPINE].origin, body[SPINE].origin, 1e-3f));
    }
    EXPECT_DOUBLE_EQ(ProneMG::keys(rest, ProneMG::RELOAD).back().time, 1.42);
}

// Follows two patches on one rig: the shoulder cloth, then the far forearm, with the first removed
// before the second is tried.
TEST(ProneGunner, ClothSitsOnTheDrawnShoulderAndTheForearmComesOffCleanly) {
    auto rig = fixtures::rig_of();
    rig->fit_enfield_art_to_qrv(true, true);
    Sprite2D* cloth = ProneMGArt::attach(*rig);
    ASSERT_NE(cloth, nullptr);
    // The cloth was cut at this pose, so it is unrotated and comparable only here.
    pose(*rig, Rifle::keys(*rig, ProneMG::BODY_REFERENCE)[0]);
    EXPECT_TRUE(reproduces(*rig, cloth, *rig->pictures().image(ProneMG::LEWIS_REFERENCE), 0));
    // The gunner's own pose leaves the spine, and so the cloth, where the prone fire pose has it.
    Transform2D at_fire = placed(*rig, cloth);
    pose(*rig, ProneMG::keys(*rig, ProneMG::RELOAD)[3]);
    EXPECT_TRUE(fixtures::near(placed(*rig, cloth).origin, at_fire.origin, 1e-3f));
    Parts::remove_piece(cloth);

    Bone* far = rig->joint(REAR_FOREARM);
    auto* sleeve = dynamic_cast<Sprite2D*>(far->get_child(0));
    // Looked up before the patch is attached, because the patch adds a child of its own to this
    // bone.
    auto* glove = dynamic_cast<Sprite2D*>(far->get_child(far->get_child_count() - 1));
    sleeve->hide();  // hidden by someone else before the patch
    Sprite2D* patch = ProneMGArt::attach_forearm(*rig);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->get_name(), "ProneSupportForearm");
    EXPECT_FALSE(glove->is_visible());
    EXPECT_EQ(patch->get_z_index(), 4);
    const int children = far->get_child_count();
    ProneMGArt::detach_forearm(patch);
    // Exactly one child goes, the patch itself; the sprites it covered must remain.
    EXPECT_EQ(far->get_child_count(), children - 1);
    EXPECT_TRUE(glove->is_visible());
    // Detaching shows again only what the patch had hidden. The sleeve was hidden earlier, so it
    // has to stay that way.
    EXPECT_FALSE(sleeve->is_visible());
}

// The German lab skins cut from the forged sheet cells: a head, a weapon, a torso and both legs
// each land in their own layer.
TEST(LabSkins, CutFromTheForgedCells) {
    RigPictures pictures;
    for (int skin : {2, 3}) {
        // One layer comes back per joint, in joint order, which is what lets index(j) pick the
        // layer below.
        std::vector<Image> layers = Rig::cut_sprite(pictures, skin);
        ASSERT_EQ(layers.size(), size_t(JOINT_COUNT));
        for (Joint j : {HEAD, WEAPON, SPINE, THIGH, SHIN, BOOT, REAR_BOOT}) {
            // Counts solid pixels so that a layer left empty, or holding only a stray pixel or
            // two, is caught for each skin and joint.
            int opaque = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    opaque += layers[size_t(index(j))].get_pixel(x, y).a > 0.5f;
            EXPECT_GT(opaque, 3) << "skin " << skin << " " << JOINT_IDS[j];
        }
    }
}
