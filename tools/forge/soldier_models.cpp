/*
 * Generates the soldier, body and weapon models as GLB bytes. Each model has its own GltfWriter,
 * which hands out the material, node, skin and mesh indices that later calls refer to, so an index
 * from one writer means nothing in another. Shapes go into a MeshBuilder, which applies the joint
 * and material set last. Bone positions come from SoldierRig, so body mesh, skin and clips share
 * one skeleton. A clip is a function from time to a rig pose; add_clips samples it frame by frame
 * and stores the bone rotations the rig arrives at.
 */
#include "tools/forge/soldier_models.h"

#include <cmath>
#include <functional>

#include "tools/forge/gltf_writer.h"
#include "tools/forge/mesh_builder.h"
#include "tools/forge/soldier_rig.h"

namespace qrv::forge {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int FPS = 30;

Color hex(uint32_t rgb) {
    return Color::from_rgba8(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
}

int joint(const char* name) {
    return SoldierRig::bone(name);
}

// The rest positions are also what add_skin inverts, so geometry placed from them sits in the bind
// pose and follows its bone from there.
Vector3 at(const char* bone) {
    return SoldierRig::rest_position(joint(bone));
}

// Side 0 is the left, at +x, and side 1 the right, at -x, with the soldier facing +z. The
// two-element arrays of a pose (ankles, foot_pitch, arm_swing, elbow_bend) use the same numbering.
std::string side_bone(int side, const char* part) {
    return std::string(side == 0 ? "ValveBiped.Bip01_L_" : "ValveBiped.Bip01_R_") + part;
}

// A smooth step from 0 to 1 with no speed at either end: 0.25 gives 0.156 and 0.5 gives 0.5. The
// clamp lets the clips pass times before or after a movement, which then rests at its start or
// end.
float ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Palette {
    int tunic, trousers, puttees, boots, webbing, skin, hair, cap, helmet, trim;
};

// Has the same fields in the same order as Palette, which holds material indices where this holds
// colours. Both are filled by position, so a field that is added or moved must change in both
// structs, in colours() and in add_materials() together.
struct Colours {
    Color tunic, trousers, puttees, boots, webbing, skin, hair, cap, helmet, trim;
};

Colours colours(SoldierModels::Nation n) {
    switch (n) {
        case SoldierModels::Nation::GERMAN:
            return {hex(0x68705f), hex(0x4a5046), hex(0x4a5046), hex(0x2b1d12), hex(0x34302b), hex(0xcb974d),
                    hex(0x6b4e2e), hex(0x4a5046), hex(0x34302b), hex(0xc49a45)};
        case SoldierModels::Nation::RUSSIAN:
            return {hex(0x8a8a5a), hex(0x5e5532), hex(0x4f4a30), hex(0x2b1d12), hex(0x4a3220), hex(0xcb974d),
                    hex(0x4a3220), hex(0x6f6842), hex(0x55553b), hex(0x6b4e2e)};
        case SoldierModels::Nation::BRITISH:
        default:
            return {hex(0x857a48), hex(0x5e5532), hex(0x6f6842), hex(0x4a3220), hex(0x6b4e2e), hex(0xcb974d),
                    hex(0x4a3220), hex(0x6b6239), hex(0x55553b), hex(0x8c6a40)};
    }
}

Palette add_materials(GltfWriter& w, const Colours& c) {
    return {w.add_material("Tunic", c.tunic),    w.add_material("Trousers", c.trousers),
            w.add_material("Puttees", c.puttees), w.add_material("Boots", c.boots),
            w.add_material("Webbing", c.webbing), w.add_material("Skin", c.skin),
            w.add_material("Hair", c.hair),      w.add_material("Cap", c.cap),
            w.add_material("Helmet", c.helmet),  w.add_material("Trim", c.trim)};
}

// The skeleton as nodes under "Armature"; returns the joint nodes in bone order.
std::vector<int> add_skeleton(GltfWriter& w, int armature) {
    std::vector<int> nodes;
    // A bone's parent must come before it in SoldierRig::bones(), because the parent's node is
    // read from the part of the list already built. Offsets are relative to the parent; a bone
    // without one hangs from the armature.
    for (const SoldierRig::Bone& b : SoldierRig::bones())
        nodes.push_back(w.add_node(b.name, b.parent >= 0 ? nodes[size_t(b.parent)] : armature, b.offset));
    return nodes;
}

int add_skin(GltfWriter& w, const std::vector<int>& joints) {
    std::vector<Transform3D> ibm;
    // The rest pose has no rotations, so the inverse bind transform is just a move by minus the
    // rest position. The index i stands for both the joint and the bone, which is why the nodes
    // have to stay in bone order.
    for (size_t i = 0; i < joints.size(); ++i) ibm.push_back(Transform3D({}, -SoldierRig::rest_position(int(i))));
    return w.add_skin(joints, ibm);
}

// The body: boxes and faceted tubes on their bones. Blend shape 0 is "CapHair", 1 "HelmetHair":
// the hair drawn in under the headgear.
void build_body(MeshBuilder& m, const Palette& p, SoldierModels::Nation nation) {
    // Joint and material stay in force until they are set again, so the order of the calls below
    // matters. The tunic set for the skirt, for example, also colours the first box of the spine.
    // A shape inserted in between has to restore what the next one expects.
    const bool german = nation == SoldierModels::Nation::GERMAN;
    const bool russian = nation == SoldierModels::Nation::RUSSIAN;
    // Hips and tunic skirt.
    m.set_joint(joint("ValveBiped.Bip01_Pelvis"));
    m.set_material(p.trousers);
    m.tapered_box({0, 0.9f, 0}, 0.16f, {0.32f, 0.2f}, {0.34f, 0.21f});
    m.set_material(p.tunic);
    m.tapered_box({0, 0.95f, 0}, 0.1f, {0.37f, 0.25f}, {0.35f, 0.23f});  // the tunic's skirt
    // Torso, widening to the shoulders.
    m.set_joint(joint("ValveBiped.Bip01_Spine"));
    m.tapered_box({0, 1.04f, 0}, 0.1f, {0.34f, 0.22f}, {0.35f, 0.22f});
    m.set_material(p.webbing);
    m.box({0, 1.02f, 0}, {0.37f, 0.05f, 0.245f});  // belt
    for (float x : {-0.12f, 0.0f, 0.12f}) m.box({x, 1.02f, 0.125f}, {0.08f, 0.07f, 0.04f});  // pouches
    m.set_material(p.trim);
    m.box({0, 1.02f, 0.123f}, {0.04f, 0.035f, 0.01f});  // buckle
    m.set_material(p.tunic);
    m.set_joint(joint("ValveBiped.Bip01_Spine1"));
    m.tapered_box({0, 1.14f, 0}, 0.1f, {0.35f, 0.22f}, {0.37f, 0.23f});
    m.set_joint(joint("ValveBiped.Bip01_Spine2"));
    m.tapered_box({0, 1.25f, 0.005f}, 0.12f, {0.37f, 0.23f}, {0.4f, 0.24f});
    for (float y : {1.12f, 1.2f, 1.28f}) {
        m.set_material(p.trim);
        m.box({0, y, 0.118f}, {0.02f, 0.02f, 0.01f});  // buttons
    }
    m.set_material(p.tunic);
    m.box({-0.09f, 1.27f, 0.12f}, {0.09f, 0.07f, 0.02f});  // breast pockets
    m.box({0.09f, 1.27f, 0.12f}, {0.09f, 0.07f, 0.02f});
    m.set_joint(joint("ValveBiped.Bip01_Spine4"));
    m.tapered_box({0, 1.37f, 0}, 0.13f, {0.4f, 0.24f}, {0.36f, 0.2f});
    m.set_material(russian ? p.trim : p.tunic);
    m.tapered_box({0, 1.45f, 0.005f}, 0.05f, {0.16f, 0.14f}, {0.14f, 0.12f});  // collar
    // Webbing straps over the chest.
    m.set_material(p.webbing);
    m.set_joint(joint("ValveBiped.Bip01_Spine2"));
    for (int s = 0; s < 2; ++s) {
        // The sign mirrors both the place and the tilt, so the straps lean symmetrically. Each
        // strap hangs whole on Spine2 and doesn't bend with the joints above and below it.
        const float x = s == 0 ? 1.0f : -1.0f;
        m.box({0.1f * x, 1.22f, 0.119f}, {0.04f, 0.26f, 0.012f}, Basis({0, 0, 1}, -0.18f * x));
        m.box({0.1f * x, 1.22f, -0.119f}, {0.04f, 0.26f, 0.012f}, Basis({0, 0, 1}, -0.18f * x));
    }
    // Neck and head.
    m.set_material(p.skin);
    m.set_joint(joint("ValveBiped.Bip01_Neck1"));
    m.cylinder({0, 1.44f, 0}, {0, 1.55f, 0.01f}, 0.052f, 0.05f, 6);
    m.set_joint(joint("ValveBiped.Bip01_Head1"));
    m.tapered_box({0, 1.63f, 0.015f}, 0.2f, {0.15f, 0.17f}, {0.17f, 0.19f});  // skull
    m.tapered_box({0, 1.56f, 0.03f}, 0.06f, {0.11f, 0.12f}, {0.15f, 0.16f});  // jaw
    m.box({0, 1.62f, 0.112f}, {0.03f, 0.05f, 0.03f});                          // nose
    m.box({0.09f, 1.63f, 0.0f}, {0.02f, 0.05f, 0.04f});                        // ears
    m.box({-0.09f, 1.63f, 0.0f}, {0.02f, 0.05f, 0.04f});
    m.set_material(p.hair);
    if (german) m.box({0, 1.58f, 0.1f}, {0.08f, 0.015f, 0.02f});  // moustache
    // Hair: drawn in by each headgear's shape so it never shows through.
    m.set_target_offset(0, {0, -0.035f, 0});
    // The target numbers follow the order of the names given to add_mesh: 0 is CapHair, 1 is
    // HelmetHair. The offsets apply to the shapes added until clear_offsets, here the two hair
    // boxes. Leaving out that call would make the arms and legs sink with the hair as well.
    m.set_target_offset(1, {0, -0.045f, 0});
    m.tapered_box({0, 1.74f, 0.01f}, 0.035f, {0.18f, 0.2f}, {0.16f, 0.17f});
    m.tapered_box({0, 1.67f, -0.085f}, 0.1f, {0.16f, 0.035f}, {0.17f, 0.04f});
    m.clear_offsets();
    // Arms.
    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        // The limbs are spanned between the rig's own joints, so they keep their fit if the
        // skeleton's proportions change. The c_str() of the temporary name is valid here because
        // the lookup finishes within the same expression.
        const Vector3 sh = at(side_bone(s, "UpperArm").c_str()), el = at(side_bone(s, "Forearm").c_str()),
                      wr = at(side_bone(s, "Hand").c_str());
        m.set_material(p.tunic);
        m.set_joint(joint(side_bone(s, "Clavicle").c_str()));
        m.box(sh + Vector3{-0.03f * x, 0.02f, 0}, {0.1f, 0.08f, 0.14f});  // shoulder
        m.set_joint(joint(side_bone(s, "UpperArm").c_str()));
        m.cylinder(sh + Vector3{0, 0.03f, 0}, el, 0.062f, 0.05f, 7);
        m.set_joint(joint(side_bone(s, "Forearm").c_str()));
        m.cylinder(el, wr + Vector3{0, 0.03f, 0}, 0.05f, 0.042f, 7);
        m.set_material(p.trim);
        // The cuff runs from 0.05 to 0.02 above the wrist and, at radius 0.047, is wider than the
        // sleeve's 0.042 end, which stops at 0.03. It therefore hides the open end of the sleeve.
        m.cylinder(wr + Vector3{0, 0.05f, 0}, wr + Vector3{0, 0.02f, 0}, 0.047f, 0.047f, 7);  // cuff
        m.set_material(p.skin);
        m.set_joint(joint(side_bone(s, "Hand").c_str()));
        m.box(wr + Vector3{0, -0.045f, 0.01f}, {0.06f, 0.09f, 0.085f});
        m.set_joint(joint(side_bone(s, "Finger1").c_str()));
        m.box(at(side_bone(s, "Finger1").c_str()) + Vector3{0, -0.01f, 0.01f}, {0.025f, 0.04f, 0.025f});
    }
    // Legs: trousers, puttees (or boots for the German), boots.
    for (int s = 0; s < 2; ++s) {
        const Vector3 hip = at(side_bone(s, "Thigh").c_str()), knee = at(side_bone(s, "Calf").c_str()),
                      ankle = at(side_bone(s, "Foot").c_str());
        m.set_material(p.trousers);
        m.set_joint(joint(side_bone(s, "Thigh").c_str()));
        m.cylinder(hip + Vector3{0, 0.02f, 0}, knee, 0.085f, 0.062f, 8);
        m.set_joint(joint(side_bone(s, "Calf").c_str()));
        // This short piece reaches 0.02 above the knee and is slightly wider there than the end of
        // the thigh, so the two overlap at the joint. The lower leg continues from its bottom edge
        // in boot or puttee material.
        m.cylinder(knee + Vector3{0, 0.02f, 0}, knee + Vector3{0, -0.06f, 0}, 0.064f, 0.062f, 8);
        m.set_material(german ? p.boots : p.puttees);
        m.cylinder(knee + Vector3{0, -0.06f, 0}, ankle + Vector3{0, 0.02f, 0}, 0.06f, 0.048f, 8);
        if (!german)
            for (int k = 1; k < 4; ++k) {
                // The rings sit 0.135, 0.21 and 0.285 below the knee. Their radii shrink by 0.003
                // a ring to follow the narrowing leg. They add triangles that the German body
                // lacks, one reason why the amount of padding differs by nation.
                const float y = knee.y - 0.06f - 0.075f * float(k);
                m.cylinder({ankle.x, y + 0.008f, 0}, {ankle.x, y - 0.008f, 0}, 0.059f - 0.003f * float(k),
                           0.058f - 0.003f * float(k), 8);  // the wraps
            }
        m.set_material(p.boots);
        m.set_joint(joint(side_bone(s, "Foot").c_str()));
        m.tapered_box(ankle + Vector3{0, -0.035f, 0.035f}, 0.085f, {0.105f, 0.25f}, {0.09f, 0.16f});
        m.set_joint(joint(side_bone(s, "Toe0").c_str()));
        m.box(at(side_bone(s, "Toe0").c_str()) + Vector3{0, -0.01f, 0.02f}, {0.1f, 0.05f, 0.07f});
    }
}

// Small stitches on the tunic's back until the body has exactly `target` triangles (each is a box
// of 12, the rest quads of 2).
void pad_body(MeshBuilder& m, const Palette& p, size_t target) {
    // Boxes are added while 12 triangles still fit, then quads for the rest: 30 left to fill
    // become two boxes and three quads. The count comes out exact if the body starts at or below
    // the target and differs from it by an even number; a body already above it gets nothing. So
    // after adding shapes to build_body, check body_triangles.
    m.set_material(p.trim);
    m.set_joint(joint("ValveBiped.Bip01_Spine2"));
    int k = 0;
    while (m.triangle_count() + 12 <= target) {
        // Fills a grid of 11 columns and 9 rows: k = 12 is column 1, row 1, at x -0.12 and y
        // 1.185. After 99 stitches the grid starts over at the first place.
        const float x = -0.15f + 0.03f * float(k % 11), y = 1.16f + 0.025f * float((k / 11) % 9);
        m.box({x, y, -0.121f}, {0.008f, 0.008f, 0.004f});
        ++k;
    }
    while (m.triangle_count() + 2 <= target) {
        const float x = -0.15f + 0.02f * float(k % 15);
        m.quad({x, 1.1f, -0.124f}, {x + 0.005f, 1.1f, -0.124f}, {x + 0.005f, 1.105f, -0.124f}, {x, 1.105f, -0.124f});
        ++k;
    }
}

// The whole cap hangs on the head joint and is a mesh of its own, so it can be shown or hidden
// apart from the body. The Russian cap has a star in place of the band that the other two get.
void build_cap(MeshBuilder& m, const Palette& p, SoldierModels::Nation n) {
    m.set_joint(joint("ValveBiped.Bip01_Head1"));
    m.set_material(p.cap);
    if (n == SoldierModels::Nation::RUSSIAN) {
        m.tapered_box({0, 1.745f, 0.0f}, 0.06f, {0.19f, 0.2f}, {0.2f, 0.21f});
        m.set_material(p.trim);
        m.box({0, 1.75f, 0.103f}, {0.025f, 0.025f, 0.01f});  // star
    } else {
        m.tapered_box({0, 1.75f, 0.0f}, 0.07f, {0.19f, 0.21f}, {0.22f, 0.24f});  // crown
        m.set_material(n == SoldierModels::Nation::GERMAN ? p.trim : p.webbing);
        m.cylinder({0, 1.72f, -0.005f}, {0, 1.735f, -0.005f}, 0.105f, 0.105f, 8);  // band
    }
    m.set_material(p.webbing);
    // A positive turn about x lowers the +z end, so the peak slopes down in front. The weapon
    // poses follow the same rule: a positive pitch points the muzzle down, a negative one up.
    m.box({0, 1.715f, 0.13f}, {0.16f, 0.012f, 0.07f}, Basis({1, 0, 0}, 0.25f));  // peak
}

// The German gets the spiked helmet; British and Russian share the steel bowl and differ in their
// colours alone. Like the cap, it is bound whole to the head joint.
void build_helmet(MeshBuilder& m, const Palette& p, SoldierModels::Nation n) {
    m.set_joint(joint("ValveBiped.Bip01_Head1"));
    if (n == SoldierModels::Nation::GERMAN) {
        // Leather dome with a brass spike and front plate.
        m.set_material(p.helmet);
        m.cylinder({0, 1.7f, 0.005f}, {0, 1.8f, 0.005f}, 0.11f, 0.085f, 8);
        m.tapered_box({0, 1.815f, 0.005f}, 0.03f, {0.15f, 0.15f}, {0.09f, 0.09f});
        m.box({0, 1.7f, 0.12f}, {0.16f, 0.01f, 0.06f}, Basis({1, 0, 0}, 0.2f));  // peak
        m.set_material(p.trim);
        m.cylinder({0, 1.83f, 0.005f}, {0, 1.92f, 0.005f}, 0.022f, 0.004f, 6);  // spike
        m.box({0, 1.75f, 0.1f}, {0.07f, 0.07f, 0.012f});                          // plate
    } else {
        // The flat steel bowl with its wide brim.
        m.set_material(p.helmet);
        m.cylinder({0, 1.72f, 0.0f}, {0, 1.73f, 0.0f}, 0.19f, 0.185f, 10);
        m.cylinder({0, 1.73f, 0.0f}, {0, 1.81f, 0.0f}, 0.12f, 0.07f, 10);
        m.set_material(p.webbing);
        m.box({0.0f, 1.63f, 0.06f}, {0.17f, 0.012f, 0.012f}, Basis({1, 0, 0}, 0.5f));  // chin strap
    }
}

// A rifle along +z, the socket (the trigger hand) at the origin.
void build_rifle(MeshBuilder& m, int wood, int steel, Vector3 muzzle, Vector3 ejection, bool mauser) {
    // The muzzle gives the line of the barrel: receiver, magazine, fore-end and sights are placed
    // from its x and y. Butt and grip keep fixed heights instead, because they have to stay with
    // the hand at the origin. Raising the muzzle therefore lifts the upper parts away from the
    // stock.
    const float x = muzzle.x, y = muzzle.y;
    m.set_material(wood);
    // Butt stock sloping down behind the grip, then the wrist.
    m.tapered_box({x, 0.07f, -0.17f}, 0.11f, {0.04f, 0.24f}, {0.035f, 0.2f}, Basis({1, 0, 0}, -0.12f));
    m.box({x, 0.06f, -0.27f}, {0.045f, 0.13f, 0.03f});
    m.box({x, 0.06f, -0.02f}, {0.035f, 0.07f, 0.1f});  // grip
    m.box({x, y - 0.03f, mauser ? 0.62f : 0.58f}, {0.045f, 0.05f, mauser ? 0.92f : 0.86f});  // fore-end
    if (!mauser) {
        m.box({x, y + 0.01f, 0.58f}, {0.04f, 0.03f, 0.5f});  // the handguard over the barrel
        m.box({x, y - 0.005f, 1.07f}, {0.05f, 0.045f, 0.06f});  // nose cap
    }
    m.set_material(steel);
    m.box({x, y, 0.17f}, {0.05f, 0.05f, 0.26f});                   // receiver
    m.box({x, y - 0.07f, 0.16f}, {0.035f, 0.08f, mauser ? 0.06f : 0.1f});  // magazine
    m.cylinder({x, y, 0.3f}, muzzle, 0.013f, 0.012f, 6);           // barrel
    m.box(ejection + Vector3{0, 0.005f, 0}, {0.02f, 0.02f, 0.05f});  // bolt
    // The bolt handle points to -x, the soldier's right, and slopes down and back from the
    // ejection point.
    m.cylinder(ejection + Vector3{-0.01f, 0, -0.03f}, ejection + Vector3{-0.07f, -0.03f, -0.04f}, 0.008f, 0.008f, 5);
    m.box({x, y + 0.035f, 0.32f}, {0.015f, 0.02f, 0.03f});  // rear sight
    m.box({x, y + 0.03f, muzzle.z - 0.04f}, {0.01f, 0.025f, 0.02f});  // fore sight
    m.box({x, y - 0.06f, 0.0f}, {0.01f, 0.04f, 0.08f});  // trigger guard
}

void build_spade(MeshBuilder& m, int wood, int steel) {
    m.set_material(wood);
    m.cylinder({0.03f, 0.01f, -0.05f}, {0.03f, 0.01f, 0.36f}, 0.018f, 0.018f, 6);
    m.box({0.03f, 0.01f, -0.07f}, {0.1f, 0.025f, 0.03f});
    m.set_material(steel);
    // The quarter turn about x lays the height of the box along +z, so its second, narrower end
    // becomes the tip of the blade.
    m.tapered_box({0.03f, 0.01f, 0.46f}, 0.2f, {0.14f, 0.012f}, {0.04f, 0.012f}, Basis({1, 0, 0}, PI / 2));
}

// The pistol is modelled around x = 0.026, not around the origin, which is the trigger hand. The
// ColtGrip marker in add_colt lies close to the middle of the grip box, so the two should move
// together.
void build_colt(MeshBuilder& m, int steel, int grip) {
    m.set_material(grip);
    m.box({0.026f, 0.01f, 0.075f}, {0.03f, 0.1f, 0.04f}, Basis({1, 0, 0}, -0.2f));
    m.set_material(steel);
    m.box({0.026f, 0.075f, 0.17f}, {0.032f, 0.04f, 0.2f});   // slide
    m.cylinder({0.026f, 0.081f, 0.118f}, {0.026f, 0.081f, 0.272f}, 0.009f, 0.009f, 6);
    m.box({0.026f, 0.03f, 0.13f}, {0.01f, 0.03f, 0.05f});   // trigger guard
    m.box({0.038f, 0.087f, 0.153f}, {0.008f, 0.014f, 0.03f});  // ejection port
}

// Walks and runs: the feet swing by phase, the pelvis dips at each footfall.
void stride(SoldierRig::Pose& p, float phase, float length, float lift, float dip) {
    // Phase 1 is one full cycle, and the sign puts the feet half a cycle apart. At phase 0 the
    // left foot passes under the body at full lift while the right stays down. At 0.25 both are on
    // the ground, the left half a length ahead and the right half a length behind, and the pelvis
    // is at its lowest.
    const float s = std::sin(phase * 2 * PI);
    const float c = std::cos(phase * 2 * PI);
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? 1.0f : -1.0f;
        const float z = sign * s * length * 0.5f;
        // A foot lifts while it swings forward.
        const float swing = std::max(0.0f, sign * c);
        // Ankles and pelvis are moved relative to the pose handed in, so a wide stance stays in
        // the stride unless the caller resets the ankles first. The foot pitch is overwritten, and
        // an earlier value is lost.
        p.ankles[size_t(side)] = p.ankles[size_t(side)] + Vector3{0, lift * swing, z};
        p.foot_pitch[size_t(side)] = -0.35f * sign * s;
    }
    p.pelvis_offset.y -= dip * s * s;
    p.pelvis_offset.y += 0.01f;
}

SoldierRig::Pose ready_pose() {
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    p.twist = -0.3f;
    // The right-hand turn applies first: the rifle swings 0.25 radians towards the soldier's left,
    // then the muzzle drops by 0.5. Swapping the factors gives a different carry.
    p.weapon_turn = Basis({1, 0, 0}, 0.5f) * Basis({0, 1, 0}, 0.25f);
    p.weapon_position = {-0.13f, 1.1f, 0.24f};
    p.support_point = SoldierRig::FORE_END;
    p.pelvis_offset = {0, -0.015f, 0};
    return p;
}

// No weapon position is set here, unlike in the other holding poses. A shouldered rifle is moved
// through butt_offset, which is what recoil and the bolt clip change, so a movement meant for this
// pose should go there too.
SoldierRig::Pose aim_pose() {
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    p.twist = -0.6f;
    p.lean = 0.06f;
    p.head_pitch = 0.18f;
    p.shouldered = true;
    p.butt_offset = {0.0f, -0.02f, 0.03f};
    p.support_point = SoldierRig::FORE_END;
    // A soldier aiming stands with the left foot forward.
    p.ankles[0] += Vector3{0.03f, 0, 0.14f};
    p.ankles[1] += Vector3{-0.03f, 0, -0.1f};
    p.pelvis_offset = {0, -0.03f, 0};
    return p;
}

SoldierRig::Pose recoil(SoldierRig::Pose p, float t) {
    // The kick peaks at 0.03 s and eases out by the end of the shot.
    const float k = t < 0.03f ? ease(t / 0.03f) : 1.0f - ease((t - 0.03f) / 0.2f);
    // The pose came in by value, so the caller's copy stays as it was. The kick moves the butt
    // back and tips the muzzle up, on top of any turn the weapon already has. It is over at 0.23
    // s, so the 0.25 s shot ends exactly in the aiming pose.
    p.butt_offset.z -= 0.045f * k;
    p.weapon_turn = Basis({1, 0, 0}, -0.14f * k) * p.weapon_turn;
    p.lean -= 0.08f * k;
    p.head_pitch -= 0.05f * k;
    return p;
}

// The length is in seconds, and pose is called with times from 0 up to and including it. Each call
// builds its pose from scratch and keeps nothing between frames, so a clip may be sampled at any
// time and in any order.
struct Clip {
    std::string name;
    double length;
    std::function<SoldierRig::Pose(float)> pose;
};

// The list is built on the first call and lives until the program ends, so write_soldier can take
// its address.
const std::vector<Clip>& rifle_clips() {
    static const std::vector<Clip> clips = {
        {"rifle_ready", 1.0, [](float) { return ready_pose(); }},
        {"rifle_aim", 1.0, [](float) { return aim_pose(); }},
        {"rifle_fire", 0.25, [](float t) { return recoil(aim_pose(), t); }},
        {"rifle_fire_move", 0.22,
         [](float t) {
             SoldierRig::Pose p = recoil(aim_pose(), t);
             // The aiming stance sets the feet apart, so they go back under the body before the
             // stride is added. The phase runs from 0.25 to 0.45 during the shot, a fifth of a
             // full cycle.
             p.ankles = SoldierRig::standing().ankles;
             stride(p, 0.25f + t / 0.22f * 0.2f, 0.42f, 0.08f, 0.03f);
             return p;
         }},
        {"rifle_bolt", 1.4,
         [](float t) {
             SoldierRig::Pose p = aim_pose();
             // The rifle comes down off the cheek and cants; the hand pulls the bolt back and
             // drives it home; then it goes back to the shoulder.
             const float down = ease(t / 0.2f) * (1.0f - ease((t - 1.05f) / 0.3f));
             // Each factor pair is a rise times a fall, which makes a movement that goes out,
             // holds and returns. The rifle comes down from 0 to 0.2 s and goes back up from 1.05
             // to 1.35 s; the pull runs from 0.25 to 0.5 s and returns from 0.6 to 0.85 s. At 0.4
             // s, down is 1 and pull is 0.648. The pull has to lie inside the lowered stretch, and
             // both are zero again before the clip ends at 1.4 s.
             const float pull = ease((t - 0.25f) / 0.25f) * (1.0f - ease((t - 0.6f) / 0.25f));
             p.butt_offset += Vector3{0.02f, -0.06f, 0.04f} * down + Vector3{0, 0.0f, -0.07f} * pull;
             p.weapon_turn = Basis({0, 0, 1}, -0.3f * down) * Basis({1, 0, 0}, 0.12f * down) * p.weapon_turn;
             // The rifle slides back by 0.07 with the pull while the grip point moves 0.07 forward
             // along it. The two roughly cancel, and the supporting hand stays about where it was.
             p.support_point = SoldierRig::FORE_END + Vector3{0, 0, 0.07f} * pull;
             p.head_pitch -= 0.1f * down;
             return p;
         }},
        {"rifle_walk", 1.0,
         [](float t) {
             SoldierRig::Pose p = ready_pose();
             stride(p, t, 0.5f, 0.09f, 0.035f);
             p.lean = 0.05f;
             return p;
         }},
        {"rifle_run", 16.0 / 30.0,
         [](float t) {
             SoldierRig::Pose p = ready_pose();
             // Dividing by the clip's length makes the phase run from 0 to 1, so the last key
             // repeats the first and the run loops without a jump. The divisor has to change along
             // with the length above.
             stride(p, t / (16.0f / 30.0f), 0.85f, 0.2f, 0.06f);
             p.lean = 0.28f;
             p.weapon_position += Vector3{0.02f, 0.05f, 0.06f};
             return p;
         }},
        {"unarmed_walk", 1.0,
         [](float t) {
             SoldierRig::Pose p = SoldierRig::standing();
             stride(p, t, 0.52f, 0.09f, 0.035f);
             const float s = std::sin(t * 2 * PI);
             // The arms swing against the legs: at 0.25 s the left foot is ahead, the left arm is
             // at -0.45 and the right at 0.45. The elbow of the arm with the positive swing bends
             // more, here 0.4 against 0.25 on the left.
             p.arm_swing = {-0.45f * s, 0.45f * s};
             p.elbow_bend = {0.25f + 0.15f * std::max(0.0f, -s), 0.25f + 0.15f * std::max(0.0f, s)};
             p.lean = 0.04f;
             return p;
         }},
    };
    return clips;
}

// The pistol: held at the belt in both hands pointing ahead and a little down (clear of the legs
// even at the campaign's enlarged scale), or out at arm's length.
SoldierRig::Pose pistol_idle_pose() {
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    p.weapon_turn = Basis({1, 0, 0}, 0.25f);
    p.weapon_position = {-0.12f, 1.04f, 0.28f};
    // The support point is an offset from the trigger hand in the weapon's own space. For the
    // pistol it lies right beside the grip, which brings both hands together.
    p.support_point = {0.048f, -0.02f, 0.066f};
    p.arm_swing = {0.1f, 0.0f};
    p.pelvis_offset = {0, -0.01f, 0};
    return p;
}

// The pistol isn't shouldered, so its place is given directly: level, 0.47 in front of the body.
// The shooting clip relies on the turn being none here, because it replaces weapon_turn instead of
// adding to it.
SoldierRig::Pose pistol_aim_pose() {
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    p.twist = -0.25f;
    p.weapon_turn = {};
    p.weapon_position = {-0.08f, 1.36f, 0.47f};
    p.support_point = {0.048f, -0.02f, 0.066f};
    p.ankles[0] += Vector3{0.02f, 0, 0.1f};
    p.ankles[1] += Vector3{-0.02f, 0, -0.08f};
    p.pelvis_offset = {0, -0.025f, 0};
    return p;
}

// The travel direction of each eighth of a turn, counter-clockwise from straight ahead as seen
// from above: ahead, ahead-right, right, back-right, back, back-left, left, ahead-left.
Vector3 stride_direction(int sector) {
    // Sector 2 gives (-1, 0, 0), the soldier's right, since the left is at +x. The vector has
    // length 1, so the stride length is the same in all eight directions.
    const float a = float(sector) * PI / 4;
    return {-std::sin(a), 0, std::cos(a)};
}

// Does what stride does, but along any level direction of length 1. Foot pitch and lean scale with
// the forward part: running back (z = -1) leans the body by -0.2 and reverses the foot pitch, and
// running sideways leaves both at about zero.
void directional_stride(SoldierRig::Pose& p, float phase, Vector3 dir, float length, float lift, float dip) {
    const float s = std::sin(phase * 2 * PI), c = std::cos(phase * 2 * PI);
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? 1.0f : -1.0f;
        const float swing = std::max(0.0f, sign * c);
        p.ankles[size_t(side)] += dir * (sign * s * length * 0.5f) + Vector3{0, lift * swing, 0};
        p.foot_pitch[size_t(side)] = -0.35f * sign * s * dir.z;
    }
    p.pelvis_offset.y += 0.01f - dip * s * s;
    // The body leans into the way it runs.
    p.lean += 0.2f * dir.z;
}

// Sixteen frames at FPS, so the last key falls on the frame grid. Dividing the time by it gives
// one full stride per loop, and the runs in arsenal_clips share it.
const double PISTOL_RUN = 16.0 / 30.0;

const std::vector<Clip>& pistol_clips() {
    static const std::vector<Clip> clips = [] {
        std::vector<Clip> c = {
            {"pistol_idle", 1.0, [](float) { return pistol_idle_pose(); }},
            {"pistol_aim", 1.0, [](float) { return pistol_aim_pose(); }},
            {"pistol_aim_run", 1.0,
             [](float) {
                 // The time is ignored: this is one still pose, leaning forward with the feet back
                 // under the body and the pistol drawn in a little.
                 SoldierRig::Pose p = pistol_aim_pose();
                 p.ankles = SoldierRig::standing().ankles;
                 p.lean = 0.15f;
                 p.weapon_position += Vector3{0, -0.04f, -0.05f};
                 return p;
             }},
            {"pistol_shoot", 0.3,
             [](float t) {
                 SoldierRig::Pose p = pistol_aim_pose();
                 // The kick peaks at 0.04 s and is gone at 0.28 s, just before the clip ends at
                 // 0.3 s.
                 const float k = t < 0.04f ? ease(t / 0.04f) : 1.0f - ease((t - 0.04f) / 0.24f);
                 p.weapon_turn = Basis({1, 0, 0}, -0.45f * k);
                 p.weapon_position += Vector3{0, 0.03f, -0.05f} * k;
                 return p;
             }},
        };
        // The order has to match the sectors of stride_direction, because k serves as both name
        // index and sector.
        const char* names[] = {"pistol_run", "pistol_run_ne", "pistol_run_e", "pistol_run_se",
                               "pistol_run_s", "pistol_run_sw", "pistol_run_w", "pistol_run_nw"};
        for (int k = 0; k < 8; ++k)
            c.push_back({names[k], PISTOL_RUN, [k](float t) {
                             // k is captured by value, since the function is called long after the
                             // loop has ended.
                             SoldierRig::Pose p = pistol_idle_pose();
                             p.weapon_position = {-0.16f, 1.12f, 0.2f};
                             p.weapon_turn = Basis({1, 0, 0}, 0.6f);
                             directional_stride(p, t / float(PISTOL_RUN), stride_direction(k), 0.8f, 0.18f, 0.05f);
                             const float s = std::sin(t / float(PISTOL_RUN) * 2 * PI);
                             p.arm_swing = {-0.5f * s, 0};
                             return p;
                         }});
        return c;
    }();
    return clips;
}

// The arsenal's weapon families: rifles (and shotguns) and the MP 18 at the shoulder, machine guns
// at the hip, the spade swung overhand.
SoldierRig::Pose hip_pose(float pitch) {
    // Pitch is the one thing that differs between carrying and aiming: 0.25 points the muzzle
    // down, 0 holds it level. The weapon is placed directly, so firing moves weapon_position and
    // not butt_offset.
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    p.twist = -0.2f;
    p.lean = -0.05f;
    p.weapon_turn = Basis({1, 0, 0}, pitch);
    p.weapon_position = {-0.16f, 1.02f, 0.16f};
    p.support_point = {0.02f, 0.14f, 0.36f};
    p.ankles[0] += Vector3{0.03f, 0, 0.16f};
    p.ankles[1] += Vector3{-0.03f, 0, -0.12f};
    p.pelvis_offset = {0, -0.05f, 0};
    return p;
}

// At raise 0 the turn is -1.3 radians, which holds the blade steeply up; at 1 it is 0.9, well
// below level. Position, lean and the drop of the pelvis follow the same value, so one number
// drives the whole blow.
SoldierRig::Pose spade_pose(float raise) {
    SoldierRig::Pose p = SoldierRig::standing();
    p.hold = true;
    // From the guard at the shoulder (0) to the blow in front (1).
    p.weapon_turn = Basis({1, 0, 0}, -1.3f + 2.2f * raise);
    p.weapon_position = Vector3{-0.15f, 1.35f, 0.05f}.lerp({-0.1f, 1.05f, 0.4f}, raise);
    p.support_point = {0.03f, 0.01f, 0.12f};
    p.lean = 0.25f * raise;
    p.pelvis_offset = {0, -0.03f * raise, 0};
    return p;
}

const std::vector<Clip>& arsenal_clips() {
    static const std::vector<Clip> clips = [] {
        std::vector<Clip> c;
        // Each call adds four clips: idle, aim, run and fire. The functions are captured by value
        // because the clips outlive this call. The rifle family reuses the names rifle_aim,
        // rifle_run and rifle_fire from rifle_clips, so the two lists must not go into the same
        // model.
        auto family = [&](const std::string& name, std::function<SoldierRig::Pose()> idle,
                          std::function<SoldierRig::Pose()> aim, double fire_length,
                          std::function<SoldierRig::Pose(SoldierRig::Pose, float)> fire, float run_lean) {
            c.push_back({name + "_idle", 1.0, [idle](float) { return idle(); }});
            c.push_back({name + "_aim", 1.0, [aim](float) { return aim(); }});
            c.push_back({name + "_run", PISTOL_RUN, [idle, run_lean](float t) {
                             SoldierRig::Pose p = idle();
                             stride(p, t / float(PISTOL_RUN), 0.8f, 0.18f, 0.05f);
                             p.lean += run_lean;
                             return p;
                         }});
            c.push_back({name + "_fire", fire_length, [aim, fire](float t) { return fire(aim(), t); }});
        };
        family("rifle", ready_pose, aim_pose, 0.25, recoil, 0.25f);
        // Halving the time stretches the kick: its peak, at 0.03 s in recoil, falls at 0.06 s
        // here, the middle of the 0.12 s clip.
        family("mp18", ready_pose, aim_pose, 0.12,
               [](SoldierRig::Pose p, float t) { return recoil(p, t * 0.5f); }, 0.25f);
        family("vickers", [] { return hip_pose(0.25f); }, [] { return hip_pose(0.0f); }, 0.1,
               [](SoldierRig::Pose p, float t) {
                   // Half a sine wave over the clip: zero at both ends and full at 0.05 s, so
                   // repeated shots join without a jump.
                   const float k = std::sin(std::clamp(t / 0.1f, 0.0f, 1.0f) * PI);
                   p.weapon_position += Vector3{0, 0.01f, -0.03f} * k;
                   p.weapon_turn = Basis({1, 0, 0}, -0.05f * k) * p.weapon_turn;
                   return p;
               },
               0.12f);
        family("spade", [] { return spade_pose(0.0f); }, [] { return spade_pose(0.1f); }, 0.4,
               [](SoldierRig::Pose, float t) {
                   // The blow takes the first 0.15 s and the return the remaining 0.25 s. It
                   // starts and ends at 0.1, the aiming pose, so the passed pose isn't needed. The
                   // two times have to add up to the clip's length of 0.4 s.
                   return spade_pose(t < 0.15f ? 0.1f + 0.9f * ease(t / 0.15f) : 1.0f - 0.9f * ease((t - 0.15f) / 0.25f));
               },
               0.2f);
        return c;
    }();
    return clips;
}

// Each joint gets a rotation channel, and one more channel at the end holds the movement of the
// first joint. The other bones aren't given translations and keep the offsets of their nodes.
// joints has to be in bone order, as j is used for both.
void add_clips(GltfWriter& w, const std::vector<int>& joints, const std::vector<Clip>& clips) {
    SoldierRig rig;
    for (const Clip& c : clips) {
        // The length is rounded to whole frames, with at least one: 0.25 s is 7.5 frames and
        // becomes 8, which makes 9 keys.
        const int frames = std::max(1, int(std::lround(c.length * FPS)));
        std::vector<GltfWriter::Channel> channels(joints.size() + 1);
        for (size_t j = 0; j < joints.size(); ++j) {
            channels[j].node = joints[j];
            channels[j].path = GltfWriter::Channel::Path::ROTATION;
        }
        GltfWriter::Channel& root = channels.back();
        root.node = joints[0];
        root.path = GltfWriter::Channel::Path::TRANSLATION;
        for (int f = 0; f <= frames; ++f) {
            // The last key is set to the exact length, not to the frame grid: for 0.25 s it lies
            // at 0.25 and not at 8/30. Rounding can't put the key before it past the end, so the
            // times keep rising.
            const float t = f == frames ? float(c.length) : float(f) / float(FPS);
            // The rig is reused for all frames and clips, so the pose has to be applied before the
            // bones are read below.
            rig.apply(c.pose(t));
            for (size_t j = 0; j < joints.size(); ++j) {
                channels[j].times.push_back(t);
                Quaternion q = rig.skeleton().get_bone_pose_rotation(int(j));
                // Neighbouring keys on the same side of the sphere, so blending takes the short way.
                if (!channels[j].rotations.empty() && channels[j].rotations.back().dot(q) < 0) q = -q;
                channels[j].rotations.push_back(q);
            }
            root.times.push_back(t);
            root.translations.push_back(rig.skeleton().get_bone_pose_position(0));
        }
        w.add_animation(c.name, channels);
    }
}

}  // namespace

// The exact counts that pad_body fills each body up to. A value has to be at least what build_body
// makes for that nation and differ from it by an even number.
int SoldierModels::body_triangles(Nation nation) {
    switch (nation) {
        case Nation::GERMAN: return 2020;
        case Nation::RUSSIAN: return 2014;
        case Nation::BRITISH:
        default: return 1700;
    }
}

// Lists the rifle clips alone. soldier() also writes the pistol clips, whose names and lengths
// come from colt_clips().
const std::vector<std::pair<std::string, double>>& SoldierModels::clips() {
    static const std::vector<std::pair<std::string, double>> list = [] {
        std::vector<std::pair<std::string, double>> out;
        for (const Clip& c : rifle_clips()) out.emplace_back(c.name, c.length);
        return out;
    }();
    return list;
}

namespace {

// Materials for the props, kept apart from the body's Palette. They are added to each soldier
// model, whichever props it carries.
struct Materials {
    int wood, dark_wood, steel, blued, brass, drab;
};

// A soldier model: the skeleton, the British body named `body_name`, the props `props` adds, the clips.
std::vector<uint8_t> write_soldier(const char* body_name,
                                   const std::function<void(GltfWriter&, const Materials&)>& props,
                                   const std::vector<const std::vector<Clip>*>& clip_sets) {
    GltfWriter w;
    const Palette p = add_materials(w, colours(SoldierModels::Nation::BRITISH));
    const Materials mats{w.add_material("Wood", hex(0x7a4b28)), w.add_material("DarkWood", hex(0x5e3a1e)),
                         w.add_material("Steel", hex(0x5d636b)), w.add_material("Blued", hex(0x5d636b)),
                         w.add_material("Brass", hex(0xc49a45)), w.add_material("Drab", hex(0x55553b))};
    const int armature = w.add_node("Armature", -1, {});
    const std::vector<int> joints = add_skeleton(w, armature);
    const int skin = add_skin(w, joints);
    // The 2 is the number of blend targets and has to match the two names given to add_mesh below.
    // The names stand in the order of the target numbers used in build_body.
    MeshBuilder body(true, 2);
    build_body(body, p, SoldierModels::Nation::BRITISH);
    pad_body(body, p, size_t(SoldierModels::body_triangles(SoldierModels::Nation::BRITISH)));
    const int body_node = w.add_node(body_name, armature, {});
    w.set_node_mesh(body_node, w.add_mesh(body_name, body.surfaces(), {"CapHair", "HelmetHair"}), skin);
    props(w, mats);
    std::vector<Clip> all;
    for (const std::vector<Clip>* set : clip_sets) all.insert(all.end(), set->begin(), set->end());
    add_clips(w, joints, all);
    return w.write_glb();
}

// The prop is built without joints and its node has no parent, so it isn't part of the skeleton.
// make runs before this returns, so callers may capture local variables by reference. The returned
// node is the parent for marker points.
int add_prop(GltfWriter& w, const char* name, const std::function<void(MeshBuilder&)>& make) {
    MeshBuilder m(false);
    make(m);
    const int node = w.add_node(name, -1, {});
    w.set_node_mesh(node, w.add_mesh(name, m.surfaces()));
    return node;
}

void add_colt(GltfWriter& w, const Materials& m) {
    const int colt = add_prop(w, "TrailColt", [&](MeshBuilder& b) { build_colt(b, m.steel, m.dark_wood); });
    w.add_node("ColtGrip", colt, {0.026f, 0.018f, 0.079f});
}

// The arsenal's long guns, built along +z from the trigger hand, with their marker points.
struct Gun {
    // The flags decide which optional markers are written; a muzzle marker is added for each gun.
    // barrel_radius matters for the rifle, the shotgun and the double barrel, while the other
    // kinds use fixed radii.
    const char* node;
    float muzzle_z, barrel_y, barrel_radius, fore_z;
    enum class Kind : uint8_t { RIFLE, SMG, SHOTGUN, DOUBLE, WATER_COOLED, AIR_COOLED } kind;
    bool support, rear, ejection;
};

void add_gun(GltfWriter& w, const Materials& mt, const Gun& g) {
    const float x = 0.02f, y = g.barrel_y;
    const int node = add_prop(w, g.node, [&](MeshBuilder& m) {
        const bool mg = g.kind == Gun::Kind::WATER_COOLED || g.kind == Gun::Kind::AIR_COOLED;
        m.set_material(g.kind == Gun::Kind::SMG || mg ? mt.dark_wood : mt.wood);
        // The water-cooled gun gets two-handed grips where the others have a shoulder stock. That
        // branch leaves steel as the material, so it is set again before the grip below.
        if (!mg || g.kind == Gun::Kind::AIR_COOLED) {
            m.tapered_box({x, 0.07f, -0.17f}, 0.11f, {0.04f, 0.24f}, {0.035f, 0.2f}, Basis({1, 0, 0}, -0.12f));
            m.box({x, 0.06f, -0.27f}, {0.045f, 0.13f, 0.03f});
        } else {
            m.box({x, y - 0.02f, -0.12f}, {0.05f, 0.06f, 0.12f});  // spade grips
            m.set_material(mt.steel);
            m.box({x, y, -0.05f}, {0.12f, 0.03f, 0.03f});
        }
        m.set_material(g.kind == Gun::Kind::SMG || mg ? mt.dark_wood : mt.wood);
        m.box({x, 0.06f, -0.02f}, {0.035f, 0.07f, 0.1f});
        // Runs from z = 0.3 to fore_z + 0.1: with fore_z 0.9, a length of 0.7 around 0.65 gives
        // 0.3 to 1.0. The length is fore_z - 0.2, so fore_z must be greater than 0.2.
        if (!mg) m.box({x, y - 0.03f, (0.3f + g.fore_z) * 0.5f + 0.05f}, {0.045f, 0.05f, g.fore_z - 0.2f});
        m.set_material(mt.steel);
        m.box({x, y, 0.15f}, {0.055f, 0.06f, mg ? 0.34f : 0.26f});  // receiver
        switch (g.kind) {
            case Gun::Kind::WATER_COOLED:
                m.set_material(mt.drab);
                m.cylinder({x, y, 0.32f}, {x, y, g.muzzle_z - 0.08f}, 0.05f, 0.05f, 8);  // the water jacket
                m.set_material(mt.steel);
                m.cylinder({x, y, g.muzzle_z - 0.08f}, {x, y, g.muzzle_z}, 0.02f, 0.016f, 6);
                m.box({x - 0.06f, y - 0.02f, 0.12f}, {0.05f, 0.08f, 0.1f});  // the belt box
                break;
            case Gun::Kind::AIR_COOLED:
                m.set_material(mt.steel);
                m.cylinder({x, y, 0.32f}, {x, y, g.muzzle_z - 0.1f}, 0.04f, 0.04f, 8);
                m.cylinder({x, y, g.muzzle_z - 0.1f}, {x, y, g.muzzle_z}, 0.016f, 0.016f, 6);
                m.cylinder({x, y - 0.04f, 0.6f}, {x - 0.1f, y - 0.3f, 0.65f}, 0.008f, 0.008f, 4);  // bipod
                m.cylinder({x, y - 0.04f, 0.6f}, {x + 0.1f, y - 0.3f, 0.65f}, 0.008f, 0.008f, 4);
                break;
            case Gun::Kind::SMG:
                m.cylinder({x, y, 0.28f}, {x, y, g.muzzle_z}, 0.028f, 0.028f, 8);  // the perforated jacket
                m.cylinder({x - 0.03f, y, 0.18f}, {x - 0.2f, y - 0.02f, 0.18f}, 0.03f, 0.03f, 8);  // side drum
                break;
            case Gun::Kind::SHOTGUN:
                m.cylinder({x, y, 0.28f}, {x, y, g.muzzle_z}, g.barrel_radius, g.barrel_radius, 6);
                m.cylinder({x, y - 0.04f, 0.28f}, {x, y - 0.04f, g.fore_z}, 0.014f, 0.014f, 6);  // tube
                m.box({x, y + 0.035f, 0.12f}, {0.05f, 0.04f, 0.18f});  // the humpback
                break;
            case Gun::Kind::DOUBLE:
                m.cylinder({x - 0.014f, y, 0.2f}, {x - 0.014f, y, g.muzzle_z}, g.barrel_radius, g.barrel_radius, 6);
                m.cylinder({x + 0.014f, y, 0.2f}, {x + 0.014f, y, g.muzzle_z}, g.barrel_radius, g.barrel_radius, 6);
                break;
            case Gun::Kind::RIFLE:
                m.cylinder({x, y, 0.3f}, {x, y, g.muzzle_z}, g.barrel_radius, g.barrel_radius, 6);
                m.box({x, y - 0.07f, 0.16f}, {0.035f, 0.08f, 0.08f});
                break;
        }
    });
    const std::string name = g.node;
    // Markers are children of the gun and take its name with a suffix, so renaming a gun renames
    // them too. For the machine guns, fore_z 0.6 puts the support at z = 0.36, the same distance
    // as the support point in hip_pose.
    if (g.support) w.add_node(name + "Support", node, {x, y - 0.03f, g.fore_z * 0.6f});
    w.add_node(name + "Muzzle", node, {x, y, g.muzzle_z});
    if (g.rear) w.add_node(name + "BarrelRear", node, {x, y, 0.3f});
    if (g.ejection) w.add_node(name + "Ejection", node, {x + 0.01f, y + 0.01f, 0.18f});
}

}  // namespace

std::vector<uint8_t> SoldierModels::soldier() {
    return write_soldier(
        "BritishBody",
        [](GltfWriter& w, const Materials& m) {
            add_prop(w, "PortEnfield",
                     [&](MeshBuilder& b) { build_rifle(b, m.wood, m.steel, {0.02f, 0.141f, 1.262f}, {0.028f, 0.153f, 0.19f}, false); });
            add_prop(w, "TrailMauser",
                     [&](MeshBuilder& b) { build_rifle(b, m.dark_wood, m.steel, {0.021f, 0.134f, 1.263f}, {0.032f, 0.143f, 0.227f}, true); });
            add_prop(w, "TrailSpade", [&](MeshBuilder& b) { build_spade(b, m.wood, m.blued); });
            add_colt(w, m);
        },
        {&rifle_clips(), &pistol_clips()});
}

std::vector<uint8_t> SoldierModels::colt() {
    return write_soldier("BritishBody", [](GltfWriter& w, const Materials& m) { add_colt(w, m); }, {&pistol_clips()});
}

std::vector<uint8_t> SoldierModels::arsenal() {
    return write_soldier(
        "BritishBody",
        [](GltfWriter& w, const Materials& m) {
            add_colt(w, m);
            using K = Gun::Kind;
            // The numbers are muzzle z, barrel height, barrel radius and fore_z; the flags are
            // support, rear and ejection. The Mauser, for example, gets no BarrelRear marker.
            const Gun guns[] = {
                {"ZombieMP18", 0.62f, 0.12f, 0.012f, 0.25f, K::SMG, true, true, true},
                {"ZombieEnfield", 1.1f, 0.14f, 0.012f, 0.9f, K::RIFLE, true, true, true},
                {"ZombieMauser", 1.15f, 0.135f, 0.012f, 0.95f, K::RIFLE, true, false, true},
                {"ZombieAuto5", 0.95f, 0.13f, 0.016f, 0.55f, K::SHOTGUN, true, true, true},
                {"ZombieDouble", 0.9f, 0.125f, 0.014f, 0.45f, K::DOUBLE, true, false, true},
                {"ZombieVickers", 1.0f, 0.1f, 0.02f, 0.6f, K::WATER_COOLED, true, true, true},
                {"ZombieMG0815", 1.05f, 0.11f, 0.02f, 0.6f, K::AIR_COOLED, true, false, true},
            };
            for (const Gun& g : guns) add_gun(w, m, g);
            add_prop(w, "ZombieSpade", [&](MeshBuilder& b) { build_spade(b, m.wood, m.blued); });
        },
        {&arsenal_clips(), &pistol_clips()});
}

const std::vector<std::pair<std::string, double>>& SoldierModels::colt_clips() {
    static const std::vector<std::pair<std::string, double>> list = [] {
        std::vector<std::pair<std::string, double>> out;
        for (const Clip& c : pistol_clips()) out.emplace_back(c.name, c.length);
        return out;
    }();
    return list;
}

// Lists the arsenal's own clips. The pistol clips that arsenal() also writes are in colt_clips().
const std::vector<std::pair<std::string, double>>& SoldierModels::arsenal_clips_list() {
    static const std::vector<std::pair<std::string, double>> list = [] {
        std::vector<std::pair<std::string, double>> out;
        for (const Clip& c : arsenal_clips()) out.emplace_back(c.name, c.length);
        return out;
    }();
    return list;
}

// Writes a body without clips, on the same bones in the same order as the soldier model. Cap and
// helmet are both included as separate meshes on the one skin; the hair shape CapHair belongs with
// the first and HelmetHair with the second.
std::vector<uint8_t> SoldierModels::body(Nation nation) {
    GltfWriter w;
    const Palette p = add_materials(w, colours(nation));
    const int armature = w.add_node("Armature", -1, {});
    const std::vector<int> joints = add_skeleton(w, armature);
    const int skin = add_skin(w, joints);
    MeshBuilder body(true, 2);
    build_body(body, p, nation);
    pad_body(body, p, size_t(body_triangles(nation)));
    const int node = w.add_node("Body", armature, {});
    w.set_node_mesh(node, w.add_mesh("Body", body.surfaces(), {"CapHair", "HelmetHair"}), skin);
    MeshBuilder cap(true), helmet(true);
    build_cap(cap, p, nation);
    build_helmet(helmet, p, nation);
    const int cap_node = w.add_node("ServiceCap", armature, {});
    w.set_node_mesh(cap_node, w.add_mesh("ServiceCap", cap.surfaces()), skin);
    // The node's name depends on the nation, so code that looks up the headgear has to ask for the
    // right one.
    const char* helmet_name = nation == Nation::GERMAN ? "Pickelhaube" : "Helmet";
    const int helmet_node = w.add_node(helmet_name, armature, {});
    w.set_node_mesh(helmet_node, w.add_mesh(helmet_name, helmet.surfaces()), skin);
    return w.write_glb();
}

std::vector<uint8_t> SoldierModels::lewis() {
    GltfWriter w;
    const int steel = w.add_material("Steel", hex(0x5d636b)), dark = w.add_material("Blued", hex(0x3b3f45));
    const int wood = w.add_material("Wood", hex(0x7a4b28));
    MeshBuilder m(false);
    m.set_material(dark);
    m.cylinder({0.02f, 0.13f, 0.12f}, {0.02f, 0.13f, 0.82f}, 0.045f, 0.04f, 8);  // the cooling shroud
    m.set_material(steel);
    m.cylinder({0.02f, 0.13f, 0.82f}, {0.02f, 0.13f, 0.98f}, 0.014f, 0.014f, 6);  // muzzle
    m.box({0.02f, 0.12f, 0.05f}, {0.06f, 0.07f, 0.22f});                         // receiver
    m.cylinder({0.02f, 0.17f, 0.08f}, {0.02f, 0.2f, 0.08f}, 0.13f, 0.13f, 12);   // the pan magazine
    m.set_material(dark);
    m.cylinder({0.02f, 0.2f, 0.08f}, {0.02f, 0.215f, 0.08f}, 0.03f, 0.03f, 6);
    m.set_material(wood);
    m.tapered_box({0.02f, 0.06f, -0.2f}, 0.1f, {0.04f, 0.28f}, {0.035f, 0.22f}, Basis({1, 0, 0}, -0.1f));
    m.box({0.02f, 0.05f, 0.0f}, {0.035f, 0.09f, 0.05f});  // grip
    m.set_material(steel);
    m.cylinder({0.0f, 0.09f, 0.7f}, {-0.08f, -0.1f, 0.75f}, 0.008f, 0.008f, 4);  // bipod
    m.cylinder({0.04f, 0.09f, 0.7f}, {0.12f, -0.1f, 0.75f}, 0.008f, 0.008f, 4);
    const int gun = w.add_node("CampaignLewis", -1, {});
    w.set_node_mesh(gun, w.add_mesh("CampaignLewis", m.surfaces()));
    // The marker repeats the end point of the muzzle cylinder above; the two have to change
    // together.
    w.add_node("CampaignLewisMuzzle", gun, {0.02f, 0.13f, 0.98f});
    w.add_node("CampaignLewisEjection", gun, {0.05f, 0.13f, 0.08f});
    w.add_node("CampaignLewisSupport", gun, {0.02f, 0.08f, 0.42f});
    return w.write_glb();
}

// Builds every model anew on each call and keys it by the path constants, so the result lists them
// in the order of their keys.
std::map<std::string, std::vector<uint8_t>> SoldierModels::all() {
    std::map<std::string, std::vector<uint8_t>> out;
    out[SOLDIER] = soldier();
    out[BRITISH_BODY] = body(Nation::BRITISH);
    out[GERMAN_BODY] = body(Nation::GERMAN);
    out[RUSSIAN_BODY] = body(Nation::RUSSIAN);
    out[LEWIS] = lewis();
    out[COLT] = colt();
    out[ARSENAL] = arsenal();
    return out;
}

}  // namespace qrv::forge
