/*
 * Builds rigs outside any scene tree and reads back their bones, rest offsets, sprites and draw
 * depths. The assembled() helpers do the building, on the default pictures or on a RigPictures
 * over a scratch folder. Expected places come from pivots: subtracting a bone's pivot takes an
 * atlas point into that bone's frame. Sheet cutting is checked as a rule for single pixels, then
 * as whole layers, then on an assembled rig. Sprites are looked up by their position among a
 * bone's children, so child order is part of what these tests pin down.
 */
#include "game/rig/rig.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log_capture.h"
#include "engine/core/object_db.h"
#include "engine/render/image_texture.h"
#include "game/rig/catalog.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
// returns a value. A refused skin is therefore reported and the rig is still handed back.
std::unique_ptr<Rig> assembled(int skin = Rig::MANUAL_ENFIELD) {
    auto rig = std::make_unique<Rig>();
    EXPECT_TRUE(rig->assemble(skin));
    return rig;
}

// The pictures come in by reference. The tests declare them before the rig, so they are destroyed
// after it.
std::unique_ptr<Rig> assembled(RigPictures& pictures, int skin = Rig::MANUAL_ENFIELD) {
    auto rig = std::make_unique<Rig>(pictures);
    EXPECT_TRUE(rig->assemble(skin));
    return rig;
}

// Null when the child is not a sprite, for example a child bone. A negative index counts from the
// end: -1 is the last child.
Sprite2D* sprite_child(Node* n, int index) {
    return dynamic_cast<Sprite2D*>(n->get_child(index));
}

// The top-left of an unturned centred piece in its bone's frame.
Vector2 top_left(const Sprite2D& s) {
    // A centred sprite's position is its middle, so half the size leads back to the corner. The
    // size is that of the whole texture, so a piece narrowed to a region would give a wrong corner
    // here.
    return s.get_position() - s.get_texture()->get_sizev() * 0.5f;
}

}  // namespace

TEST(JointNumbers, OnlyIndicesAndNamesOfJointsBecomeJoints) {
    for (Joint j : ALL_JOINTS) {
        // Round trip by number and by name: a table row out of step with the enum shows up as
        // another joint.
        EXPECT_EQ(joint_at(index(j)), j) << JOINT_IDS[j];
        EXPECT_EQ(joint_named(JOINT_IDS[j]), j) << JOINT_IDS[j];
    }
    // The indices clip tracks and tables are laid out by.
    EXPECT_EQ(index(ROOT), 0);
    // Data laid out by joint number relies on this value; a joint inserted before WEAPON would
    // shift it.
    EXPECT_EQ(index(WEAPON), 8);
    EXPECT_EQ(index(BOOT), JOINT_COUNT - 1);
    // JOINT_COUNT is the first number past the end. The int limits catch a range check made after
    // narrowing: the low byte of the smallest int is 0, which would pass for ROOT.
    for (int bad :
         {-1, JOINT_COUNT, JOINT_COUNT + 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(joint_at(bad), std::nullopt) << bad;
    // Names match exactly: case, a trailing space and a path all count as differences, and an
    // empty name is no joint.
    for (std::string_view bad : {"", "root", "Skeleton", "Boot ", "Root/Pelvis", "Голова"})
        EXPECT_EQ(joint_named(bad), std::nullopt) << bad;
}

TEST(RigTree, BonesPathsAndRestOffsets) {
    auto rig = assembled();
    ASSERT_NE(rig->skeleton, nullptr);
    EXPECT_EQ(rig->skeleton->get_name(), "Skeleton");
    EXPECT_EQ(rig->skeleton->get_parent(), rig.get());
    ASSERT_EQ(rig->joints.size(), 15u);
    EXPECT_TRUE(rig->uses_manual_parts);
    EXPECT_EQ(rig->get_texture_filter(), CanvasItem::TextureFilterMode::NEAREST);
    for (Joint j : ALL_JOINTS) {
        Bone* bone = rig->joint(j);
        EXPECT_EQ(bone->get_name(), JOINT_IDS[j]);
        EXPECT_EQ(rig->get_node_or_null(bone_path(j)), bone) << bone_path(j);
        // ROOT has no parent joint. It hangs from the skeleton node, and its expected rest is its
        // own pivot minus itself, which is zero.
        std::optional<Joint> p = PARENTS[j];
        EXPECT_EQ(bone->get_parent(), p ? static_cast<Node*>(rig->joint(*p)) : rig->skeleton);
        // Rest: own atlas pivot minus the parent's, unturned, unit scale, and the bone stands on it.
        Vector2 want = Manual::PIVOTS[j] - (p ? Manual::PIVOTS[*p] : Manual::PIVOTS[ROOT]);
        EXPECT_EQ(bone->get_rest(), Transform2D::translation(want)) << JOINT_IDS[j];
        EXPECT_EQ(bone->get_transform(), bone->get_rest());
        EXPECT_EQ(bone->get_length(), 6.0f);
    }
    EXPECT_EQ(bone_path(WEAPON), "Skeleton/Root/Pelvis/Spine/Arm/Forearm/Weapon");
    EXPECT_EQ(rig->joint(ROOT)->get_position(), Vector2());
    // Along the chain each parent's pivot cancels out, leaving the forearm's own pivot minus the
    // root's: 8 left of the root and 20 above it, as y grows downward.
    EXPECT_EQ(rig->rig_transform(FOREARM).origin, Vector2(-8, -20));
    EXPECT_EQ(rig->rest_offsets(), fixtures::atlas_rest());

    // On a cut skin the rests come from the standard pivots; the machine-gun geometry moves the
    // near forearm and the weapon.
    auto mg = assembled(2);
    // Each rest is relative to the parent, so these come to (1, 8) for the forearm and (9, -1) for
    // the weapon.
    EXPECT_EQ(mg->joint(FOREARM)->rest_offset(), Vector2(56, 75) - Vector2(55, 67));
    EXPECT_EQ(mg->joint(WEAPON)->rest_offset(), Vector2(65, 74) - Vector2(56, 75));
    EXPECT_EQ(mg->joint(ROOT)->rest_offset(), Vector2());
    EXPECT_FALSE(mg->uses_manual_parts);
    EXPECT_EQ(mg->enfield_prone_torso, nullptr);
}

TEST(RigTree, AssemblingAgainReplacesTheSkeleton) {
    auto rig = assembled();
    // Ids are kept instead of pointers: the old bones are destroyed by the second assembly, and an
    // id can still be looked up then, giving null.
    ObjectId old_skeleton = rig->skeleton->get_instance_id();
    ObjectId old_head = rig->joint(HEAD)->get_instance_id();
    // Stands for a node that other code hung on a bone. It belongs to the old skeleton and must go
    // with it.
    rig->joint(SPINE)->add_child(std::make_unique<Sprite2D>("Overlay"));
    ASSERT_TRUE(rig->assemble(Rig::MANUAL_ENFIELD));
    EXPECT_EQ(ObjectDB::get(old_skeleton), nullptr);
    EXPECT_EQ(ObjectDB::get(old_head), nullptr);
    // One child means the old skeleton is already gone when assemble returns, not merely queued
    // beside the new one.
    EXPECT_EQ(rig->get_child_count(), 1);
    EXPECT_EQ(rig->joints.size(), 15u);
    EXPECT_EQ(rig->get_node_or_null("Skeleton/Root/Pelvis/Spine/Overlay"), nullptr);
    // A refused skin number returns false before anything is torn down: the earlier skin and
    // skeleton stay in use.
    EXPECT_FALSE(rig->assemble(0));
    EXPECT_FALSE(rig->assemble(4));
    EXPECT_EQ(rig->skin(), Rig::MANUAL_ENFIELD);
    EXPECT_TRUE(rig->is_assembled());
}

TEST(RigTree, AtlasPiecesComeAfterChildBonesAtAbsoluteDepths) {
    auto rig = assembled();
    Bone* spine = rig->joint(SPINE);
    // Spine: Head, RearArm, Arm, then the torso and the prone torso.
    ASSERT_EQ(spine->get_child_count(), 5);
    EXPECT_EQ(spine->get_child(0), rig->joint(HEAD));
    EXPECT_EQ(spine->get_child(1), rig->joint(REAR_ARM));
    EXPECT_EQ(spine->get_child(2), rig->joint(ARM));
    // With five children, -2 is index 3, right after the three child bones, and -1 is the prone
    // torso.
    Sprite2D* torso = sprite_child(spine, -2);
    ASSERT_NE(torso, nullptr);
    EXPECT_TRUE(torso->is_flipped_h());
    EXPECT_EQ(torso->get_z_index(), 4);
    EXPECT_EQ(sprite_child(spine, -1), rig->enfield_prone_torso);
    EXPECT_FALSE(rig->enfield_prone_torso->is_visible());
    EXPECT_EQ(rig->enfield_prone_torso->get_position(), Vector2(-7, 11));
    EXPECT_NEAR(rig->enfield_prone_torso->get_rotation_degrees(), -90.0f, 1e-4f);
    EXPECT_EQ(rig->enfield_prone_torso->get_texture()->get_size(), Vector2i(14, 18));

    // The far forearm: sleeve first, glove last.
    Bone* far = rig->joint(REAR_FOREARM);
    ASSERT_EQ(far->get_child_count(), 2);
    // The weapon picture has depth 5, so it is drawn over this sleeve at 2 and under the glove at
    // 8. That makes the far hand close around the rifle.
    EXPECT_EQ(sprite_child(far, 0)->get_z_index(), 2);
    EXPECT_EQ(sprite_child(far, -1)->get_z_index(), 8);
    // The bone stands on its pivot, so the piece's atlas corner minus that pivot is its place in
    // the bone's frame.
    EXPECT_EQ(top_left(*sprite_child(far, -1)), Vector2(28, 157) - Manual::PIVOTS[REAR_FOREARM]);

    Sprite2D* head = sprite_child(rig->joint(HEAD), 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->get_z_index(), 9);
    EXPECT_EQ(top_left(*head), Vector2(19, 143) - Manual::PIVOTS[HEAD]);

    // The weapon picture: the Enfield profile, its default grip pixel exactly on the rifle grip.
    Sprite2D* weapon = sprite_child(rig->joint(WEAPON), 0);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->get_texture(), rig->pictures().texture(Catalog::ENFIELD_PROFILE.texture));
    EXPECT_EQ(weapon->get_z_index(), 5);
    EXPECT_EQ(top_left(*weapon), Vector2(7, 157) - Manual::PIVOTS[WEAPON]);
    EXPECT_EQ(top_left(*weapon) + Vector2(15, 8), Manual::RIFLE_GRIP);

    // Every row of the table became a piece with its region's size, depth and flip, at an absolute
    // depth (turned pieces are centred on the turned corner).
    int pieces = 0;
    for (Joint j : ALL_JOINTS) {
        Bone* bone = rig->joint(j);
        int nth = 0;
        // Table rows of one bone become sprites in table order, so the nth row is matched with the
        // nth sprite. The prone torso is skipped because it has no row of its own.
        for (const ManualPart& p : Manual::PARTS) {
            if (p.bone != JOINT_IDS[j]) continue;
            Sprite2D* s = nullptr;
            int seen = 0;
            for (Node* c : bone->get_children())
                if (auto* sp = dynamic_cast<Sprite2D*>(c);
                    sp && sp != rig->enfield_prone_torso && seen++ == nth)
                    s = sp;
            ASSERT_NE(s, nullptr) << p.bone;
            EXPECT_EQ(s->get_texture()->get_sizev(), p.region.size) << p.bone;
            EXPECT_EQ(s->get_z_index(), p.depth) << p.bone;
            EXPECT_FALSE(s->is_z_relative()) << p.bone;
            EXPECT_EQ(s->is_flipped_h(), p.mirrored) << p.bone;
            EXPECT_NEAR(s->get_rotation_degrees(), p.turn, 1e-4f) << p.bone;
            EXPECT_TRUE(
                fixtures::near(s->get_position(), p.corner + p.region.size * 0.5f - Manual::PIVOTS[j]))
                << p.bone;
            ++nth;
            ++pieces;
        }
    }
    // A row whose bone name matches no joint would be passed over by the loops above; the total
    // exposes it.
    EXPECT_EQ(pieces, int(Manual::PARTS.size()));
}

TEST(RigFit, TorsoGloveAndProneTorsoToggleAndRestore) {
    auto rig = assembled();
    Sprite2D* torso = sprite_child(rig->joint(SPINE), -2);
    Sprite2D* glove = sprite_child(rig->joint(REAR_FOREARM), -1);
    const Vector2 first_place = torso->get_position();
    EXPECT_EQ(first_place.y, 5.0f);

    rig->fit_enfield_art_to_qrv(true, false);
    // The fit drops the bottom four rows of the 18-row torso. The piece is centred, so its middle
    // must rise by two to keep the top edge still: 5 - 9 and 3 - 7 are both -4.
    EXPECT_EQ(torso->get_region_rect(), Rect2(0, 0, 17, 14));
    EXPECT_TRUE(torso->is_region_enabled());
    EXPECT_EQ(torso->get_position(), Vector2(first_place.x, 3));
    // From 8 down to 4 the glove passes below the weapon's depth of 5, so the rifle now covers it.
    EXPECT_EQ(glove->get_z_index(), 4);
    EXPECT_TRUE(torso->is_visible());
    EXPECT_FALSE(rig->enfield_prone_torso->is_visible());

    rig->fit_enfield_art_to_qrv(true, true);
    EXPECT_FALSE(torso->is_visible());
    EXPECT_TRUE(rig->enfield_prone_torso->is_visible());

    // Called straight after the prone fit, so one call has to undo the region, the shift, the
    // glove's depth and both visibilities.
    rig->fit_enfield_art_to_qrv(false, false);
    EXPECT_EQ(torso->get_region_rect(), Rect2(0, 0, 17, 18));
    EXPECT_EQ(torso->get_position(), first_place);
    EXPECT_EQ(glove->get_z_index(), 8);
    EXPECT_TRUE(torso->is_visible());
    EXPECT_FALSE(rig->enfield_prone_torso->is_visible());

    // A cut skin has no torso piece to fit: nothing changes.
    auto cut = assembled(3);
    std::vector<int> before;
    for (Bone* b : cut->joints)
        before.push_back(b->get_child_count());
    cut->fit_enfield_art_to_qrv(true, true);
    for (size_t j = 0; j < cut->joints.size(); ++j)
        EXPECT_EQ(cut->joints[j]->get_child_count(), before[j]);
}

TEST(RigCut, PixelJointRules) {
    const auto head = std::span<const Vector2>(Rig::HEAD_OUTLINE);
    const auto rifle = std::span<const Vector2>(Rig::RIFLE_OUTLINE);
    const auto mg = std::span<const Vector2>(Rig::MG_OUTLINE);
    struct Case {
        Vector2 pixel;
        bool rifle_geometry;
        Joint want;
    } cases[] = {
        {{60, 85}, true, SHIN},     {{59, 85}, true, REAR_SHIN},    {{59, 89}, true, REAR_BOOT},
        {{61, 80}, true, THIGH},    {{61, 90}, true, BOOT},         {{55, 79}, true, REAR_THIGH},
        {{55, 55}, true, HEAD},     {{50, 62}, true, HEAD},         {{80, 65}, true, WEAPON},
        {{48, 70}, true, REAR_ARM}, {{48, 73}, true, REAR_FOREARM}, {{55, 70}, true, FOREARM},
        {{55, 70}, false, ARM},     {{55, 74}, false, FOREARM},     {{54, 66}, true, ARM},
        {{66, 77}, true, PELVIS},   {{58, 68}, true, SPINE},        {{80, 85}, false, WEAPON},
    };
    for (const Case& c : cases) {
        // Pixels are judged at their centres: column 60 is tested at 60.5 and column 59 at 59.5,
        // so neither sits on a border at x = 60, where the near and far shins meet.
        Vector2 centre = c.pixel + Vector2(0.5f, 0.5f);
        // The outline and the flag must describe the same weapon. The flag moves limb borders too:
        // pixel (55, 70) is FOREARM with the rifle and ARM with the machine gun.
        EXPECT_EQ(Rig::pixel_joint(centre, head, c.rifle_geometry ? rifle : mg, c.rifle_geometry), c.want)
            << c.pixel.x << ", " << c.pixel.y;
    }
    // Without a weapon outline the limbs take the weapon's pixels.
    EXPECT_EQ(Rig::pixel_joint({80.5f, 65.5f}, head, {}, true), SPINE);
}

TEST(RigCut, LayersFromASheetLineUpWithTheCell) {
    std::filesystem::path dir = fixtures::scratch_dir("cut");
    std::filesystem::create_directories(dir / "assets/qrv/ger");
    // A sheet cell with one pixel in the head, one on the near shin, one on the weapon; a pixel
    // outside the first cell is ignored.
    Image sheet(256, 128, Image::Format::RGBA8);
    sheet.set_pixel(58, 55, Color(1, 0, 0, 1));
    sheet.set_pixel(60, 85, Color(0, 1, 0, 1));
    sheet.set_pixel(80, 65, Color(0, 0, 1, 1));
    sheet.set_pixel(200, 60, Color(1, 1, 1, 1));
    ASSERT_TRUE(sheet.save_png((dir / "assets/qrv/ger/ger_sold_stay_shoot.png").string()));
    RigPictures pictures(dir);

    std::vector<Image> layers = Rig::cut_sprite(pictures, 3);
    ASSERT_EQ(layers.size(), 15u);
    // A layer keeps the cell's coordinates, so the head's pixel is found at the same (58, 55) as
    // in the sheet.
    EXPECT_EQ(layers[size_t(index(HEAD))].get_pixel(58, 55), Color(1, 0, 0, 1));
    EXPECT_EQ(layers[size_t(index(SHIN))].get_pixel(60, 85), Color(0, 1, 0, 1));
    EXPECT_EQ(layers[size_t(index(WEAPON))].get_pixel(80, 65), Color(0, 0, 1, 1));
    // A pixel goes to one joint; the spine's layer stays transparent where the head took it.
    EXPECT_EQ(layers[size_t(index(SPINE))].get_pixel(58, 55).a, 0.0f);

    auto rig = assembled(pictures, 3);
    for (Joint j : ALL_JOINTS) {
        Bone* bone = rig->joint(j);
        bool has_layer = j == HEAD || j == SHIN || j == WEAPON;
        // On a cut skin the layer is child 0, ahead of any child bones, while atlas pieces follow
        // them. Joints whose layer came out empty get no sprite at all.
        auto* first = dynamic_cast<Sprite2D*>(bone->get_child(0));
        EXPECT_EQ(first != nullptr, has_layer) << JOINT_IDS[j];
        if (!first) continue;
        // An uncentred sprite's position is its top-left corner, which is the point the last check
        // carries into rig space.
        EXPECT_FALSE(first->is_centered());
        EXPECT_EQ(first->get_z_index(), DEPTHS[j]);
        // The layer's top-left lands on the cell's top-left, -ORIGIN in rig space.
        EXPECT_TRUE(fixtures::near(rig->rig_transform(j).xform(first->get_position()), -ORIGIN));
    }
    std::filesystem::remove_all(dir);
}

TEST(RigPictureFaults, MissingPicturesAssembleWithPlaceholders) {
    std::filesystem::path dir = fixtures::scratch_dir("empty");
    RigPictures pictures(dir);
    // Must exist before the rig is assembled, as the warnings are logged during assembly.
    LogCapture log;
    auto rig = assembled(pictures);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "enfield_manual_parts.png"));
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "enfield_profile.png"));
    for (Bone* bone : rig->joints)
        for (Node* c : bone->get_children())
            if (auto* s = dynamic_cast<Sprite2D*>(c)) {
                // A placeholder texture stands in for the missing picture, so code that reads a
                // piece's size needs no null check.
                EXPECT_NE(s->get_texture(), nullptr);
            }
    auto cut = assembled(pictures, 2);
    EXPECT_EQ(cut->joints.size(), 15u);
    std::filesystem::remove_all(dir);
}

TEST(ManualTable, HeadPieceClearsItsMarkedPixelAndPivotsFollowTheOrigin) {
    auto rig = assembled();
    auto* head = dynamic_cast<const ImageTexture*>(sprite_child(rig->joint(HEAD), 0)->get_texture().get());
    ASSERT_NE(head, nullptr);
    // Read after assembly: the marked pixel must still be opaque here, although the head piece has
    // it cleared.
    std::shared_ptr<const Image> atlas = Manual::sheet_image(rig->pictures());
    const Vector2i corner(102, 85);  // the head's atlas region
    // The forge paints the helmet's outline on that pixel; the head piece alone leaves it out.
    ASSERT_EQ(atlas->get_pixel(corner.x + 8, corner.y).a, 1.0f);
    EXPECT_EQ(head->get_image().get_pixel(8, 0).a, 0.0f);
    // Piece pixel p is atlas pixel corner + p, so (6, 6) is compared with (108, 91).
    for (Vector2i p : {Vector2i(7, 0), Vector2i(6, 6), Vector2i(9, 10)})
        EXPECT_EQ(head->get_image().get_pixel(p.x, p.y), atlas->get_pixel(corner.x + p.x, corner.y + p.y));

    // Pivots come back in the order the names are given, measured from the origin passed in: the
    // forearm is (100, 50) + (-8, -20) = (92, 30).
    std::vector<Vector2> moved = Manual::pivots({"Forearm", "Root", "Weapon"}, {100, 50});
    EXPECT_EQ(moved, (std::vector<Vector2>{{92, 30}, {100, 50}, {100, 32}}));
}
