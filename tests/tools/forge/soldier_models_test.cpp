// The forged soldier models read back through the engine's loader: the names, clips, markers and
// triangle counts the game relies on, and a rendered soldier standing where it should.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/render3d/world_environment.h"
#include "engine/scene/scene_tree.h"
#include "tools/forge/model_preview.h"
#include "tools/forge/soldier_models.h"
#include "near.h"

namespace qrv {
namespace {

using forge::SoldierModels;

// Loads a model from memory and returns a fresh instance of its scene. A load error is recorded
// with the loader's own message and gives null. It uses EXPECT because gtest's fatal asserts can't
// be used in a function that returns a value, so each caller stops on null with its own ASSERT_NE.
std::unique_ptr<Node3D> load(const std::vector<uint8_t>& bytes, const char* name) {
    GltfLoader::Result r = GltfLoader::load_bytes(bytes, name);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.ok() ? r.scene->instantiate() : nullptr;
}

using qrv::testing_support::near;

TEST(SoldierModels, SoldierModelHoldsItsSkeletonBodyPropsAndClips) {
    std::unique_ptr<Node3D> m = load(SoldierModels::soldier(), SoldierModels::SOLDIER);
    ASSERT_NE(m, nullptr);
    // dynamic_cast passes null through, so the assert below covers both a missing node and a node
    // of another type. The other casts in these tests rely on the same.
    auto* skeleton = dynamic_cast<Skeleton3D*>(m->find_child("Skeleton3D"));
    ASSERT_NE(skeleton, nullptr);
    const char* bones[] = {"Pelvis", "Spine", "Spine1", "Spine2", "Spine4", "Neck1", "Head1"};
    for (const char* b : bones) EXPECT_GE(skeleton->find_bone(std::string("ValveBiped.Bip01_") + b), 0) << b;
    const char* sided[] = {"Clavicle", "UpperArm", "Forearm", "Hand", "Finger1", "Finger11", "Finger2",
                           "Thigh", "Calf", "Foot", "Toe0"};
    // Two sides by eleven names make 22 bones, spelled like ValveBiped.Bip01_L_Hand. A negative
    // index counts as not found.
    for (const char* side : {"L", "R"})
        for (const char* b : sided)
            EXPECT_GE(skeleton->find_bone(std::string("ValveBiped.Bip01_") + side + "_" + b), 0) << side << b;
    const int socket = skeleton->find_bone("WeaponSocket");
    // Fatal, since the index is used to look up the parent on the next line.
    ASSERT_GE(socket, 0);
    // The socket has to hang directly from the right hand bone, so that whatever is attached to it
    // follows the hand through every clip.
    EXPECT_EQ(skeleton->get_bone_name(skeleton->get_bone_parent(socket)), "ValveBiped.Bip01_R_Hand");
    // Pelvis near 0.9 m; the left hand on +x; the head's top about 1.75 m.
    EXPECT_NEAR(skeleton->get_bone_global_rest(skeleton->find_bone("ValveBiped.Bip01_Pelvis")).origin.y, 0.9f, 0.05f);
    EXPECT_GT(skeleton->get_bone_global_rest(skeleton->find_bone("ValveBiped.Bip01_L_Hand")).origin.x, 0.1f);
    auto* body = dynamic_cast<MeshInstance3D*>(m->find_child("BritishBody"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->is_skinned());
    // The highest point of the mesh's own box, headgear included if it is part of that mesh. The
    // tolerance lets it lie between 1.72 and 1.82.
    EXPECT_NEAR(body->get_mesh()->get_aabb().end().y, 1.77f, 0.05f);
    for (const char* prop : {"TrailSpade", "TrailMauser", "PortEnfield", "TrailColt", "ColtGrip"})
        EXPECT_NE(m->find_child(prop), nullptr) << prop;
    // The same triple is tested against the TrailColt vertices in WeaponPointsSitOnTheirProps, so
    // if the grip is moved, both places need the new numbers.
    EXPECT_TRUE(near(static_cast<Node3D*>(m->find_child("ColtGrip"))->get_position(), {0.026f, 0.018f, 0.079f}));
    // The rifles' muzzles are their farthest points forward, where the constants put them.
    for (auto [prop, muzzle_z] : {std::pair{"PortEnfield", 1.262f}, {"TrailMauser", 1.263f}}) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(m->find_child(prop));
        ASSERT_NE(mesh, nullptr);
        // The box is in the mesh's own space and its far z end is the muzzle. The tolerance is a
        // thousandth, much tighter than the vertex distance allowed for the same muzzles in the
        // next test.
        EXPECT_NEAR(mesh->get_mesh()->get_aabb().end().z, muzzle_z, 1e-3f) << prop;
    }
    auto* player = dynamic_cast<AnimationPlayer3D*>(m->find_child("AnimationPlayer"));
    ASSERT_NE(player, nullptr);
    // Checks the file against the clip table. Presence is asserted first because the length is
    // read through the animation that get_animation returns.
    for (const auto& [clip, length] : SoldierModels::clips()) {
        ASSERT_TRUE(player->has_animation(clip)) << clip;
        EXPECT_NEAR(player->get_animation(clip)->get_length(), length, 1e-5) << clip;
    }
    // The loop above would still pass if the table and the file changed together. These two
    // literals pin real lengths: 16/30 is about 0.533 for the run, and the walk lasts 1.
    EXPECT_NEAR(player->get_animation("rifle_run")->get_length(), 16.0 / 30.0, 1e-5);
    EXPECT_NEAR(player->get_animation("rifle_walk")->get_length(), 1.0, 1e-6);
}

// The distance from a point to the nearest vertex of a prop's mesh.
float gap(Node* root, const char* prop, Vector3 point) {
    auto* mesh = dynamic_cast<MeshInstance3D*>(root->find_child(prop));
    // A missing prop, or one that isn't a mesh, gives a huge distance, so the caller's upper limit
    // fails instead of a null being followed. A mesh with no vertices ends the same way, through
    // the start value of best.
    if (!mesh) return 1e9f;
    float best = 1e9f;
    // Goes through the vertices of every surface in mesh space, without the node's transform. Only
    // vertices count: a point in the middle of a large triangle is as far away as that triangle's
    // nearest corner.
    for (const ArrayMesh::Surface& s : mesh->get_mesh()->surfaces())
        for (const Vector3& v : s.vertices) best = std::min(best, v.distance_to(point));
    return best;
}

TEST(SoldierModels, WeaponPointsSitOnTheirProps) {
    std::unique_ptr<Node3D> m = load(SoldierModels::soldier(), SoldierModels::SOLDIER);
    ASSERT_NE(m, nullptr);
    struct Point {
        const char* prop;
        Vector3 at;
    };
    // Muzzles, ejection ports, the pistol's barrel and grip, and the sight's seat on the rifle.
    const Point points[] = {{"PortEnfield", {0.02f, 0.141f, 1.262f}},  {"TrailMauser", {0.021f, 0.134f, 1.263f}},
                            {"PortEnfield", {0.028f, 0.153f, 0.19f}},  {"TrailMauser", {0.032f, 0.143f, 0.227f}},
                            {"TrailColt", {0.026f, 0.081f, 0.272f}},   {"TrailColt", {0.04f, 0.087f, 0.153f}},
                            {"TrailColt", {0.026f, 0.081f, 0.118f}},   {"TrailColt", {0.026f, 0.018f, 0.079f}},
                            {"PortEnfield", {0.02f, 0.18f, 0.32f}}};
    // The limit leaves room for points that have no vertex right on them. The message adds z
    // because a prop appears more than once: the four TrailColt points differ in it, from 0.079 to
    // 0.272.
    for (const Point& p : points) EXPECT_LT(gap(m.get(), p.prop, p.at), 0.035f) << p.prop << " " << p.at.z;
}

TEST(SoldierModels, BodiesHoldTheCatalogueNamesAndTriangleCounts) {
    for (auto [nation, path, helmet] :
         {std::tuple{SoldierModels::Nation::BRITISH, SoldierModels::BRITISH_BODY, "Helmet"},
          {SoldierModels::Nation::GERMAN, SoldierModels::GERMAN_BODY, "Pickelhaube"},
          {SoldierModels::Nation::RUSSIAN, SoldierModels::RUSSIAN_BODY, "Helmet"}}) {
        // Adds the path to each failure inside the loop, which otherwise wouldn't tell which
        // nation was being checked.
        SCOPED_TRACE(path);
        std::unique_ptr<Node3D> m = load(SoldierModels::body(nation), path);
        // A fatal failure here leaves the whole test, so the nations after this one are not
        // checked in that run.
        ASSERT_NE(m, nullptr);
        auto* body = dynamic_cast<MeshInstance3D*>(m->find_child("Body"));
        ASSERT_NE(body, nullptr);
        // Compares the mesh as loaded with the number the catalogue promises. The cast keeps both
        // sides unsigned.
        EXPECT_EQ(body->get_mesh()->get_triangle_count(), size_t(SoldierModels::body_triangles(nation)));
        EXPECT_GE(body->find_blend_shape_by_name("CapHair"), 0);
        EXPECT_GE(body->find_blend_shape_by_name("HelmetHair"), 0);
        EXPECT_NE(m->find_child("ServiceCap"), nullptr);
        EXPECT_NE(m->find_child(helmet), nullptr);
    }
    // Literal counts, because the loop only proves that mesh and catalogue agree with each other.
    // A deliberate change to a body's geometry has to be repeated here.
    EXPECT_EQ(SoldierModels::body_triangles(SoldierModels::Nation::GERMAN), 2020);
    EXPECT_EQ(SoldierModels::body_triangles(SoldierModels::Nation::RUSSIAN), 2014);
    EXPECT_EQ(SoldierModels::body_triangles(SoldierModels::Nation::BRITISH), 1700);
}

TEST(SoldierModels, LewisGunCarriesItsMarkers) {
    std::unique_ptr<Node3D> m = load(SoldierModels::lewis(), SoldierModels::LEWIS);
    ASSERT_NE(m, nullptr);
    Node* gun = m->find_child("CampaignLewis");
    ASSERT_NE(gun, nullptr);
    for (const char* marker : {"CampaignLewisMuzzle", "CampaignLewisEjection", "CampaignLewisSupport"}) {
        Node* n = m->find_child(marker);
        ASSERT_NE(n, nullptr) << marker;
        // The markers must be direct children of the gun, so that they move with it and their
        // positions are relative to it.
        EXPECT_EQ(n->get_parent(), gun);
    }
}

TEST(SoldierModels, ColtAndArsenalModelsHoldTheirPropsMarkersAndClips) {
    std::unique_ptr<Node3D> colt = load(SoldierModels::colt(), SoldierModels::COLT);
    ASSERT_NE(colt, nullptr);
    ASSERT_NE(colt->find_child("ColtGrip"), nullptr);
    // Compares node pointers: the grip marker must sit right under the pistol, not merely
    // somewhere in the scene.
    EXPECT_EQ(colt->find_child("ColtGrip")->get_parent(), colt->find_child("TrailColt"));
    auto* skeleton = dynamic_cast<Skeleton3D*>(colt->find_child("Skeleton3D"));
    ASSERT_NE(skeleton, nullptr);
    for (const char* b : {"ValveBiped.Bip01_L_Finger2", "ValveBiped.Bip01_R_Finger1", "ValveBiped.Bip01_R_Finger11",
                          "ValveBiped.Bip01_R_Finger2"})
        EXPECT_GE(skeleton->find_bone(b), 0) << b;
    // The pistol's points as the constants give them: the barrel runs from its rear to the muzzle.
    auto* pistol = dynamic_cast<MeshInstance3D*>(colt->find_child("TrailColt"));
    // The same z as the pistol's muzzle point in WeaponPointsSitOnTheirProps.
    EXPECT_NEAR(pistol->get_mesh()->get_aabb().end().z, 0.272f, 1e-3f);
    auto* colt_player = dynamic_cast<AnimationPlayer3D*>(colt->find_child("AnimationPlayer"));
    const char* pistol_clips[] = {"pistol_aim", "pistol_aim_run", "pistol_shoot", "pistol_idle", "pistol_run",
                                  "pistol_run_ne", "pistol_run_e", "pistol_run_se", "pistol_run_s", "pistol_run_sw",
                                  "pistol_run_w", "pistol_run_nw"};
    for (const char* c : pistol_clips) EXPECT_TRUE(colt_player->has_animation(c)) << c;
    // Together with the loop above, this makes the list exact: twelve names are present and the
    // table holds twelve entries. A new pistol clip fails here until it is added to pistol_clips.
    EXPECT_EQ(SoldierModels::colt_clips().size(), std::size(pistol_clips));

    std::unique_ptr<Node3D> arsenal = load(SoldierModels::arsenal(), SoldierModels::ARSENAL);
    ASSERT_NE(arsenal, nullptr);
    struct Row {
        const char* node;
        bool support, rear, ejection;
    };
    // Expected markers for each prop. A false is checked as strictly as a true: ZombieMauser, for
    // instance, must have Support and Ejection but no BarrelRear.
    const Row rows[] = {{"ZombieMP18", true, true, true},    {"ZombieEnfield", true, true, true},
                        {"ZombieMauser", true, false, true},  {"ZombieAuto5", true, true, true},
                        {"ZombieDouble", true, false, true},  {"ZombieVickers", true, true, true},
                        {"ZombieMG0815", true, false, true},  {"ZombieSpade", false, false, false},
                        {"TrailColt", false, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node);
        Node* prop = arsenal->find_child(r.node);
        ASSERT_NE(prop, nullptr);
        const std::string n = r.node;
        // Muzzle needs no column, since it follows from the name: every row but the spade and the
        // pistol has one. Comparing through std::string matters, as two char pointers would
        // compare addresses.
        const bool gun = n != "ZombieSpade" && n != "TrailColt";
        // Looks for the prop's name plus the suffix, such as ZombieMP18Muzzle, in the whole
        // arsenal. A marker that exists under a different parent counts as absent.
        auto has = [&](const char* suffix) {
            Node* m = arsenal->find_child(n + suffix);
            return m && m->get_parent() == prop;
        };
        EXPECT_EQ(has("Muzzle"), gun);
        EXPECT_EQ(has("Support"), r.support);
        EXPECT_EQ(has("BarrelRear"), r.rear);
        EXPECT_EQ(has("Ejection"), r.ejection);
    }
    auto* player = dynamic_cast<AnimationPlayer3D*>(arsenal->find_child("AnimationPlayer"));
    for (const char* family : {"mp18", "rifle", "vickers", "spade"})
        for (const char* part : {"_idle", "_aim", "_run", "_fire"})
            EXPECT_TRUE(player->has_animation(std::string(family) + part)) << family << part;
    // The arsenal has to carry the same twelve pistol clips as the Colt model, so both are checked
    // from one list.
    for (const char* c : pistol_clips) EXPECT_TRUE(player->has_animation(c)) << c;
}

TEST(SoldierModels, OutputIsTheSameEveryRun) {
    // Builds everything twice in one process and compares the results, so the output can't depend
    // on random numbers, the clock or state left behind by the first call.
    EXPECT_EQ(SoldierModels::all(), SoldierModels::all());
}

// A fixture of its own, so that only the rendering test needs the graphics device and window.
class SoldierModelGl : public test::GlTest {};

TEST_F(SoldierModelGl, RenderedSoldierStandsOnItsGroundPoint) {
    Renderer renderer(device(), &window());
    // Keeps the loader's result instead of using load(), because the preview takes the scene
    // itself and not an instance of it.
    GltfLoader::Result r = GltfLoader::load_bytes(SoldierModels::soldier(), SoldierModels::SOLDIER);
    ASSERT_TRUE(r.ok()) << r.error;
    // The loops, start values and corner checks below repeat 84 and 75 as literals, so a new size
    // has to be changed there too.
    const Vector2i size{84, 75};
    for (auto [clip, name] : {std::pair{"rifle_aim", "forge_soldier_aim"}, {"unarmed_walk", "forge_soldier_walk"}}) {
        SCOPED_TRACE(clip);
        Image img = forge::ModelPreview::render(renderer, *r.scene, {clip, 0.0, 0.0f, "PortEnfield"}, size);
        test::save_picture(img, name);
        ASSERT_EQ(img.get_size(), size);
        // The background must be fully transparent, since the scans below find the figure by alpha
        // alone.
        EXPECT_EQ(img.get_pixel(0, 0).a, 0.0f);
        EXPECT_EQ(img.get_pixel(83, 74).a, 0.0f);
        // Both start outside the picture on the wrong side, so the first solid pixel sets them. If
        // nothing was drawn, bottom stays at -1 and the assert after the loop stops the test.
        int top = 75, bottom = -1;
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 84; ++x)
                if (img.get_pixel(x, y).a > 0.5f) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0);
        // The feet reach the ground point and nothing lies below it.
        EXPECT_NEAR(float(bottom), forge::ModelPreview::ground_point(size).y, 3.0f);
        // About 1.75 m at 84 px for 2.48 m across, seen from 30° above: some 50 px tall.
        const float height = float(bottom - top);
        // 84 / 2.48 is about 33.9 px per metre, so 1.75 m gives 59 px, and the cosine of 30°
        // brings that to about 51, the middle of the allowed range.
        EXPECT_GT(height, 40.0f);
        EXPECT_LT(height, 60.0f);
        // Across the shoulders a soldier is far narrower than tall.
        int left = 84, right = -1;
        // A fifth of the way down from the top: with top 10 and height 50 this is row 20.
        const int row = top + int(height * 0.2f);
        for (int x = 0; x < 84; ++x)
            if (img.get_pixel(x, row).a > 0.5f) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        // For a figure 50 px tall the span must stay under 22.5 px.
        EXPECT_LT(float(right - left), height * 0.45f);
    }
}

}  // namespace
}  // namespace qrv
