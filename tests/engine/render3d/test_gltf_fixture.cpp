/*
 * Builds a small skinned glTF model in memory and returns it serialised, so that tests need no
 * asset on disk. A helper appends each array to one shared buffer and hands back the accessor
 * index, which the mesh, skin and clips then store. Everything refers to everything else by index,
 * so nodes, joints, matrices and accessors must keep the order in which they are built. The
 * finished model is written through tinygltf to a string stream and copied out as bytes.
 */
#include "test_gltf_fixture.h"

#include <tiny_gltf.h>

#include <cstring>
#include <sstream>

namespace qrv::test {

namespace {

// Appends one array to buffer 0 with its own view and accessor and returns the accessor's index.
// The data is a flat list of components, and T must have the size that the component argument
// declares, since the bytes are copied unchanged.
template <class T>
int add_data(tinygltf::Model& m, const std::vector<T>& data, int type, int component, int target) {
    // Buffer 0 must already exist. Padding comes before the offset is taken, so each array starts
    // on a multiple of four: after six bytes, two zeros would be added.
    tinygltf::Buffer& b = m.buffers[0];
    while (b.data.size() % 4) b.data.push_back(0);
    const size_t offset = b.data.size();
    const size_t bytes = data.size() * sizeof(T);
    b.data.resize(offset + bytes);
    std::memcpy(b.data.data() + offset, data.data(), bytes);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = offset;
    v.byteLength = bytes;
    // Zero means no target; the skin matrices and animation keys are passed that way.
    if (target) v.target = target;
    m.bufferViews.push_back(v);
    tinygltf::Accessor a;
    a.bufferView = int(m.bufferViews.size()) - 1;
    a.componentType = component;
    a.type = type;
    // Counts elements, not components: the 18 position floats as VEC3 make 6.
    a.count = data.size() / size_t(tinygltf::GetNumComponentsInType(uint32_t(type)));
    // A fixed box, not measured bounds. Every position, shape offset and translation below lies
    // within ±10; larger data would need a larger box.
    if (type == TINYGLTF_TYPE_VEC3 && component == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        a.minValues = {-10, -10, -10};
        a.maxValues = {10, 10, 10};
    }
    // Key times need their real range, since glTF requires min and max on animation inputs; for
    // "hop" this gives 0 and 1.25.
    if (type == TINYGLTF_TYPE_SCALAR && component == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        float lo = 1e9f, hi = -1e9f;
        for (const T& t : data) {
            lo = std::min(lo, float(t));
            hi = std::max(hi, float(t));
        }
        a.minValues = {lo};
        a.maxValues = {hi};
    }
    m.accessors.push_back(a);
    return int(m.accessors.size()) - 1;
}

}  // namespace

// With eight_weights the middle row's influences are split over two joint and weight sets, yet
// each vertex keeps the same total weight per bone, so both variants must deform alike.
std::vector<uint8_t> two_bone_gltf(bool as_binary, bool eight_weights) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.buffers.resize(1);
    // Nodes: 0 "Model" (root) -> 1 "Body" (mesh), 2 "Root" (joint) -> 3 "Arm" (joint) -> 4 "Tip" (plain).
    m.nodes.resize(5);
    m.nodes[0].name = "Model";
    m.nodes[0].children = {1, 2};
    m.nodes[1].name = "Body";
    m.nodes[1].mesh = 0;
    // Mesh, skin and material indices are used before those objects are added; they only have to
    // be valid when the model is written.
    m.nodes[1].skin = 0;
    m.nodes[2].name = "Root";
    m.nodes[2].children = {3};
    m.nodes[3].name = "Arm";
    m.nodes[3].translation = {0, 1, 0};
    m.nodes[3].children = {4};
    m.nodes[4].name = "Tip";
    m.nodes[4].translation = {0, 1, 0};
    m.scenes.resize(1);
    m.scenes[0].nodes = {0};
    m.defaultScene = 0;

    // A strip from y 0 to 2, x -0.1..0.1; the lower row on Root, the upper rows on Arm.
    std::vector<float> pos = {-0.1f, 0, 0, 0.1f, 0, 0, -0.1f, 1, 0, 0.1f, 1, 0, -0.1f, 2, 0, 0.1f, 2, 0};
    // Two triangles per quad, four in all, counter-clockwise seen from +z.
    std::vector<uint16_t> idx = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    std::vector<uint16_t> joints, joints1;
    std::vector<float> weights, weights1;
    for (int v = 0; v < 6; ++v) {
        const int row = v / 2;
        // These values index skin.joints, not the nodes: 0 is Root (node 2) and 1 is Arm (node 3).
        // The unused slots also name joint 0, with weight 0.
        joints.insert(joints.end(), {uint16_t(row == 0 ? 0 : 1), 0, 0, 0});
        weights.insert(weights.end(), {row == 1 && !eight_weights ? 0.5f : 1.0f, row == 1 && !eight_weights ? 0.5f : 0.0f, 0, 0});
        if (row == 1 && !eight_weights) joints[size_t(v) * 4 + 1] = 0;
        joints1.insert(joints1.end(), {0, 0, 0, 0});
        weights1.insert(weights1.end(), {0, 0, 0, 0});
    }
    if (eight_weights) {
        // The middle row: half on Arm in the first set, half on Root in the second.
        for (int v = 2; v < 4; ++v) {
            // Vertices 2 and 3 start with weight 1 on Arm. Halving it and putting 0.5 in the
            // second set, whose joints are all 0, makes Arm 0.5 + Root 0.5 = 1.
            weights[size_t(v) * 4] = 0.5f;
            weights1[size_t(v) * 4] = 0.5f;
        }
    }
    // Morph targets hold offsets, not positions: each of the six vertices moves 0.5 m along +z at
    // full weight.
    std::vector<float> shape = {0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f};
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.attributes["POSITION"] = add_data(m, pos, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, 34962);
    p.attributes["JOINTS_0"] = add_data(m, joints, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 34962);
    p.attributes["WEIGHTS_0"] = add_data(m, weights, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, 34962);
    if (eight_weights) {
        p.attributes["JOINTS_1"] = add_data(m, joints1, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 34962);
        p.attributes["WEIGHTS_1"] = add_data(m, weights1, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, 34962);
    }
    p.indices = add_data(m, idx, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 34963);
    p.targets.push_back({{"POSITION", add_data(m, shape, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, 34962)}});
    p.material = 0;
    tinygltf::Mesh mesh;
    mesh.name = "BodyMesh";
    mesh.primitives.push_back(p);
    // glTF has no field of its own for morph target names; by convention they go in the mesh
    // extras, in the order of the targets.
    tinygltf::Value::Array names{tinygltf::Value(std::string("Lean"))};
    tinygltf::Value::Object extras;
    extras["targetNames"] = tinygltf::Value(names);
    mesh.extras = tinygltf::Value(extras);
    m.meshes.push_back(mesh);

    tinygltf::Material mat;
    mat.name = "Red";
    mat.pbrMetallicRoughness.baseColorFactor = {1, 0, 0, 1};
    m.materials.push_back(mat);

    // Inverse bind matrices: Root at the origin, Arm 1 m up.
    std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    // The joint order must match both the matrices and the vertex joint values. Matrices are
    // column by column, so Arm's −1 is a y translation: a vertex at y 2 becomes y 1 in Arm's
    // space, and Arm's rest position brings it back to 2.
    tinygltf::Skin skin;
    skin.joints = {2, 3};
    skin.inverseBindMatrices = add_data(m, ibm, TINYGLTF_TYPE_MAT4, TINYGLTF_COMPONENT_TYPE_FLOAT, 0);
    m.skins.push_back(skin);

    // "bend": Arm turns 90° about z over 1 s (linear); "hop": Root steps up at 0.5 s (step).
    auto add_clip = [&](const char* name, int node, const char* path, std::vector<float> times,
                        std::vector<float> values, int type, const char* interp) {
        tinygltf::Animation a;
        a.name = name;
        tinygltf::AnimationSampler s;
        s.input = add_data(m, times, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT, 0);
        s.output = add_data(m, values, type, TINYGLTF_COMPONENT_TYPE_FLOAT, 0);
        s.interpolation = interp;
        a.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        // Each clip has exactly one sampler and one channel, hence index 0.
        c.sampler = 0;
        c.target_node = node;
        c.target_path = path;
        a.channels.push_back(c);
        m.animations.push_back(a);
    };
    // Sine and cosine of 45°. glTF quaternions are x, y, z, w, so (0, 0, h, h) is a 90° turn about
    // z.
    const float h = 0.70710678f;
    add_clip("bend", 3, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, h, h}, TINYGLTF_TYPE_VEC4, "LINEAR");
    // With STEP a value holds until the next key: y is 0 before 0.5 s, 1 up to 1.25 s, then 2.
    add_clip("hop", 2, "translation", {0, 0.5f, 1.25f}, {0, 0, 0, 0, 1, 0, 0, 2, 0}, TINYGLTF_TYPE_VEC3, "STEP");

    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    writer.WriteGltfSceneToStream(&m, out, false, as_binary);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

}  // namespace qrv::test
