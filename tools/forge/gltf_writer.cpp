/*
 * Builds a glTF model in memory and serialises it to GLB bytes. Numeric data is appended to one
 * shared buffer, a view marks its byte range, and an accessor says how to read it. The add methods
 * for nodes, materials, meshes and skins return the index of the new entry, which the caller
 * passes to later calls, so a parent node must be added before its children and a node before its
 * mesh is set.
 */
#include "tools/forge/gltf_writer.h"

#include <tiny_gltf.h>

#include <cstring>
#include <sstream>

namespace qrv::forge {

// All views point into buffers[0], which the constructor creates, so that must happen before the
// first add_view.
struct GltfWriter::Impl {
    tinygltf::Model m;

    int add_view(const void* data, size_t bytes, int target) {
        tinygltf::Buffer& b = m.buffers[0];
        while (b.data.size() % 4) b.data.push_back(0);
        // The padding above starts each view on a multiple of four, as glTF wants data aligned to
        // its component size: a buffer of 10 bytes gets two zeros and the view begins at 12.
        const size_t offset = b.data.size();
        b.data.resize(offset + bytes);
        std::memcpy(b.data.data() + offset, data, bytes);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = offset;
        v.byteLength = bytes;
        // Zero leaves the target unset, as used for skin matrices and animation data. 34962 marks
        // vertex attributes and 34963 marks indices.
        if (target) v.target = target;
        m.bufferViews.push_back(v);
        return int(m.bufferViews.size()) - 1;
    }
    int add_accessor(int view, int component, int type, size_t count, std::vector<double> lo = {},
                     std::vector<double> hi = {}) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.componentType = component;
        a.type = type;
        // Counts whole elements, not numbers: 12 floats read as VEC3 make a count of 4.
        a.count = count;
        a.minValues = std::move(lo);
        a.maxValues = std::move(hi);
        m.accessors.push_back(a);
        return int(m.accessors.size()) - 1;
    }
    // Flattens the vectors to floats and tracks the smallest and largest value per axis. Points
    // (1, 5, 0) and (3, 2, 0) give bounds (1, 2, 0) and (3, 5, 0). glTF requires these for
    // positions, while normals go without.
    int vec3s(const std::vector<Vector3>& v, bool bounds) {
        std::vector<float> f;
        std::vector<double> lo(3, 1e30), hi(3, -1e30);
        for (const Vector3& p : v)
            for (int i = 0; i < 3; ++i) {
                f.push_back(p[i]);
                lo[size_t(i)] = std::min(lo[size_t(i)], double(p[i]));
                hi[size_t(i)] = std::max(hi[size_t(i)], double(p[i]));
            }
        const int view = add_view(f.data(), f.size() * 4, 34962);
        return bounds ? add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, v.size(), lo, hi)
                      : add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, v.size());
    }
};

GltfWriter::GltfWriter() : impl_(std::make_unique<Impl>()) {
    impl_->m.asset.version = "2.0";
    impl_->m.asset.generator = "Quorvel forge";
    impl_->m.buffers.resize(1);
    impl_->m.scenes.resize(1);
    impl_->m.defaultScene = 0;
}

// Defined here because the unique_ptr can only delete Impl where that type is complete.
GltfWriter::~GltfWriter() = default;

int GltfWriter::node_count() const {
    return int(impl_->m.nodes.size());
}

int GltfWriter::add_node(const std::string& name, int parent, Vector3 position, const Quaternion& rotation,
                         Vector3 scale) {
    tinygltf::Node n;
    n.name = name;
    // A missing translation means zero and a missing scale means one in glTF, so default values
    // are left out.
    if (position != Vector3{}) n.translation = {position.x, position.y, position.z};
    if (!(rotation == Quaternion{})) n.rotation = {rotation.x, rotation.y, rotation.z, rotation.w};
    if (scale != Vector3{1, 1, 1}) n.scale = {scale.x, scale.y, scale.z};
    impl_->m.nodes.push_back(n);
    const int id = int(impl_->m.nodes.size()) - 1;
    // A negative parent makes the node a root of the scene. One listed neither there nor among a
    // parent's children would not be part of the scene.
    if (parent >= 0)
        impl_->m.nodes[size_t(parent)].children.push_back(id);
    else
        impl_->m.scenes[0].nodes.push_back(id);
    return id;
}

int GltfWriter::add_material(const std::string& name, Color color, float roughness) {
    tinygltf::Material mt;
    mt.name = name;
    mt.pbrMetallicRoughness.baseColorFactor = {color.r, color.g, color.b, color.a};
    // Set explicitly because glTF takes a missing metallic factor as 1, fully metal.
    mt.pbrMetallicRoughness.metallicFactor = 0.0;
    mt.pbrMetallicRoughness.roughnessFactor = roughness;
    impl_->m.materials.push_back(mt);
    return int(impl_->m.materials.size()) - 1;
}

int GltfWriter::add_mesh(const std::string& name, const std::vector<Surface>& surfaces,
                         const std::vector<std::string>& target_names) {
    tinygltf::Mesh mesh;
    mesh.name = name;
    for (const Surface& s : surfaces) {
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = s.material;
        p.attributes["POSITION"] = impl_->vec3s(s.positions, true);
        p.attributes["NORMAL"] = impl_->vec3s(s.normals, false);
        // Skinning is optional per surface. Joints and weights are flat lists with four entries
        // per vertex, so 8 joint numbers cover 2 vertices, and both lists must cover as many
        // vertices as the positions.
        if (!s.joints.empty()) {
            const int jv = impl_->add_view(s.joints.data(), s.joints.size() * 2, 34962);
            p.attributes["JOINTS_0"] = impl_->add_accessor(jv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4,
                                                           s.joints.size() / 4);
            const int wv = impl_->add_view(s.weights.data(), s.weights.size() * 4, 34962);
            p.attributes["WEIGHTS_0"] =
                impl_->add_accessor(wv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, s.weights.size() / 4);
        }
        const int iv = impl_->add_view(s.indices.data(), s.indices.size() * 4, 34963);
        p.indices = impl_->add_accessor(iv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, s.indices.size());
        // glTF adds a morph target to the base positions, so these are read as offsets, one for
        // each vertex.
        for (const std::vector<Vector3>& t : s.targets) p.targets.push_back({{"POSITION", impl_->vec3s(t, true)}});
        mesh.primitives.push_back(p);
    }
    if (!target_names.empty()) {
        tinygltf::Value::Array names;
        for (const std::string& n : target_names) names.push_back(tinygltf::Value(n));
        tinygltf::Value::Object extras;
        // glTF has no field of its own for morph target names; loaders look for them by convention
        // under this key in the extras.
        extras["targetNames"] = tinygltf::Value(names);
        mesh.extras = tinygltf::Value(extras);
        // One weight per name, all zero, so the mesh starts in its base shape. The names must
        // match the surfaces' targets in number and order.
        mesh.weights.assign(target_names.size(), 0.0);
    }
    impl_->m.meshes.push_back(mesh);
    return int(impl_->m.meshes.size()) - 1;
}

// tinygltf takes -1 as no mesh or no skin.
void GltfWriter::set_node_mesh(int node, int mesh, int skin) {
    impl_->m.nodes[size_t(node)].mesh = mesh;
    impl_->m.nodes[size_t(node)].skin = skin;
}

int GltfWriter::add_skin(const std::vector<int>& joints, const std::vector<Transform3D>& inverse_binds) {
    std::vector<float> f;
    for (const Transform3D& t : inverse_binds) {
        // glTF matrices are stored column by column, 16 floats each. The three basis columns end
        // in 0 and the origin in 1, so a pure move by (2, 0, 0) ends in 2, 0, 0, 1. Matrix i
        // belongs to joint i, so both lists need the same order and length.
        for (int c = 0; c < 3; ++c) {
            const Vector3 col = t.basis.get_column(c);
            f.insert(f.end(), {col.x, col.y, col.z, 0.0f});
        }
        f.insert(f.end(), {t.origin.x, t.origin.y, t.origin.z, 1.0f});
    }
    tinygltf::Skin s;
    s.joints = joints;
    const int view = impl_->add_view(f.data(), f.size() * 4, 0);
    s.inverseBindMatrices =
        impl_->add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, inverse_binds.size());
    impl_->m.skins.push_back(s);
    return int(impl_->m.skins.size()) - 1;
}

void GltfWriter::add_animation(const std::string& name, const std::vector<Channel>& channels) {
    tinygltf::Animation a;
    a.name = name;
    for (const Channel& ch : channels) {
        tinygltf::AnimationSampler s;
        const int tv = impl_->add_view(ch.times.data(), ch.times.size() * 4, 0);
        // The first and last times serve as the bounds, so times must ascend: 0, 0.5, 1.25 gives 0
        // and 1.25.
        const double lo = ch.times.empty() ? 0.0 : ch.times.front(), hi = ch.times.empty() ? 0.0 : ch.times.back();
        s.input = impl_->add_accessor(tv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, ch.times.size(), {lo}, {hi});
        std::vector<float> f;
        if (ch.path == Channel::Path::TRANSLATION) {
            for (const Vector3& v : ch.translations) f.insert(f.end(), {v.x, v.y, v.z});
            const int vv = impl_->add_view(f.data(), f.size() * 4, 0);
            s.output = impl_->add_accessor(vv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, ch.translations.size());
        } else {
            for (const Quaternion& q : ch.rotations) f.insert(f.end(), {q.x, q.y, q.z, q.w});
            const int vv = impl_->add_view(f.data(), f.size() * 4, 0);
            s.output = impl_->add_accessor(vv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, ch.rotations.size());
        }
        s.interpolation = ch.step ? "STEP" : "LINEAR";
        a.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        // Sampler indices count within this animation, not across the model.
        c.sampler = int(a.samplers.size()) - 1;
        c.target_node = ch.node;
        c.target_path = ch.path == Channel::Path::TRANSLATION ? "translation" : "rotation";
        a.channels.push_back(c);
    }
    impl_->m.animations.push_back(a);
}

std::vector<uint8_t> GltfWriter::write_glb() const {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The two flags turn pretty printing off and the binary container on.
    writer.WriteGltfSceneToStream(&impl_->m, out, false, true);
    // Kept in a variable because each str() call returns a new string, and both iterators must
    // come from the same one.
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

}  // namespace qrv::forge
