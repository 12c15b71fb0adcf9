/*
 * Turns glTF data, text or binary, into a ModelScene of bones, node entries, meshes, skins and
 * clips. The file and content loaders only fetch bytes; load_bytes has tinygltf parse them with
 * callbacks that refuse outside files, then runs a Builder over the parsed model. The Builder
 * works in a fixed order, since nodes refer to bones and materials, and clips refer to the paths
 * of finished nodes. Numbers from the buffers pass through Reader, which checks ranges before
 * reading. An error ends the load without a scene, while a warning means that something was left
 * out or played differently.
 */
#include "engine/render3d/gltf_loader.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "engine/render3d/standard_material3d.h"

namespace qrv {

namespace {

// Limits both the elements of one accessor and, in uints(), the size of an integer value. At
// 4,194,304 it lies below 2^24, up to which a float holds every whole number exactly, so integers
// can be read by way of floats.
constexpr size_t MAX_ELEMENTS = size_t(1) << 22;

// Node names may not hold the characters that break a path.
std::string node_name(std::string name, const char* fallback, int index) {
    // An unnamed node gets the fallback and its index, such as "Node3"; a name like "arm.L"
    // becomes "arm_L".
    if (name.empty()) name = std::string(fallback) + std::to_string(index);
    for (char& c : name)
        if (c == '/' || c == ':' || c == '.' || c == '@' || c == '%' || c == '"') c = '_';
    return name;
}

// Copies accessor data out of the model's buffers after checking each index and range on the way
// from accessor to view to buffer. Its methods return false on failure and leave the reason in
// `error`, where the first one stays.
struct Reader {
    const tinygltf::Model& m;
    std::vector<std::string>& warnings;
    std::string error;

    bool fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    // Reads `comps` numbers per element as floats (normalised integers mapped to 0..1 or -1..1).
    bool floats(int accessor, int comps, std::vector<float>& out, size_t& count) {
        if (accessor < 0 || size_t(accessor) >= m.accessors.size()) return fail("accessor index out of range");
        const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
        // The caller states the shape it needs, so a file that stores, say, pairs where positions
        // are expected fails here instead of being read askew.
        if (tinygltf::GetNumComponentsInType(uint32_t(a.type)) != comps) return fail("accessor of the wrong shape");
        if (a.sparse.isSparse) return fail("sparse accessors are not supported");
        if (a.count == 0 || a.count > MAX_ELEMENTS) return fail("accessor count out of range");
        if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return fail("buffer view out of range");
        const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return fail("buffer out of range");
        const std::vector<unsigned char>& data = m.buffers[size_t(v.buffer)].data;
        const int csize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        if (csize <= 0) return fail("bad component type");
        const size_t elem = size_t(csize) * size_t(comps);
        // A stride of 0 means tightly packed elements: three floats then follow each other every
        // 12 bytes.
        const size_t stride = v.byteStride ? v.byteStride : elem;
        if (stride < elem || stride > 252) return fail("bad byte stride");
        const size_t start = v.byteOffset + a.byteOffset;
        // Compares by subtraction, because adding a huge offset and length could wrap around and
        // pass. The first test makes sure that the subtraction itself does not go below zero.
        if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) return fail("buffer view past its buffer");
        // The last element needs only its own bytes, not a whole stride: 10 elements of 12 bytes
        // at stride 32 take 9 * 32 + 12 = 300 bytes. The limits on count and stride above keep the
        // product from overflowing.
        if (a.byteOffset > v.byteLength || (a.count - 1) * stride + elem > v.byteLength - a.byteOffset)
            return fail("accessor past its buffer view");
        count = a.count;
        out.resize(count * size_t(comps));
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = data.data() + start + i * stride;
            for (int c = 0; c < comps; ++c) {
                const unsigned char* q = p + size_t(c) * size_t(csize);
                float f = 0.0f;
                switch (a.componentType) {
                    // Copied by bytes, since the offsets in a file need not be aligned for a
                    // float.
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, q, 4); break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? float(*q) / 255.0f : float(*q); break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE: {
                        const float s = float(int8_t(*q));
                        // A signed byte reaches -128, and -128 / 127 lies just below -1, hence the
                        // clamp.
                        f = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        uint16_t u;
                        std::memcpy(&u, q, 2);
                        f = a.normalized ? float(u) / 65535.0f : float(u);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        int16_t s;
                        std::memcpy(&s, q, 2);
                        f = a.normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        uint32_t u;
                        std::memcpy(&u, q, 4);
                        f = float(u);
                        break;
                    }
                    default: return fail("bad component type");
                }
                // Refused here, so geometry, key times and matrices taken from this method hold
                // finite numbers only.
                if (!std::isfinite(f)) return fail("a number that is not finite");
                out[i * size_t(comps) + size_t(c)] = f;
            }
        }
        return true;
    }

    // Integers (indices, joints): exact, unsigned.
    bool uints(int accessor, int comps, std::vector<uint32_t>& out, size_t& count) {
        if (accessor < 0 || size_t(accessor) >= m.accessors.size()) return fail("accessor index out of range");
        const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return fail("integer accessor of a non-integer type");
        // floats() would scale such values down to 0..1, and nearly every index would end up as 0.
        if (a.normalized) return fail("normalised integer accessor where indices are needed");
        std::vector<float> f;
        // Values above 2^24 would not survive floats; such counts are refused anyway.
        if (!floats(accessor, comps, f, count)) return false;
        out.resize(f.size());
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] > float(MAX_ELEMENTS)) return fail("index out of range");
            out[i] = uint32_t(f[i]);
        }
        return true;
    }
};

// Gives a node's local transform, from its matrix when it has one, else from translation, rotation
// and scale, with absent parts left neutral. `ok` turns false when the numbers cannot make a
// transform, and the caller must check it, since the returned value is then just a default.
Transform3D node_transform(const tinygltf::Node& n, bool& ok) {
    ok = true;
    if (n.matrix.size() == 16) {
        const std::vector<double>& m = n.matrix;  // column-major
        const Vector3 x{float(m[0]), float(m[1]), float(m[2])}, y{float(m[4]), float(m[5]), float(m[6])},
            z{float(m[8]), float(m[9]), float(m[10])}, o{float(m[12]), float(m[13]), float(m[14])};
        const Transform3D t{Basis{x, y, z}, o};
        ok = t.is_finite();
        return ok ? t : Transform3D{};
    }
    Vector3 p, s{1, 1, 1};
    Quaternion q;
    if (n.translation.size() == 3) p = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
    if (n.scale.size() == 3) s = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
    if (n.rotation.size() == 4)
        q = Quaternion(float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3]));
    // A rotation of length zero has no direction, and normalising it would divide by zero.
    if (!p.is_finite() || !s.is_finite() || !q.is_finite() || q.length_squared() == 0.0f) {
        ok = false;
        return {};
    }
    // The scale stands on the right, so a point is scaled first, then rotated, then moved.
    return Transform3D(Basis(q.normalized()) * Basis::from_scale(s), p);
}

// Builds one ModelScene from one parsed model; use an instance for a single build(). Two
// numberings run side by side: glTF node indices, and entry numbers, which are positions in
// out_.nodes. In both, -1 stands for no parent. After a failure `out` may be half filled, and
// load_bytes then drops it.
class Builder {
  public:
    Builder(const tinygltf::Model& m, std::vector<std::string>& warnings, ModelScene& out)
        : m_(m), warnings_(warnings), out_(out), r_{m, warnings, {}} {}

    // The order of steps matters: rest poses need the local transforms, skins need the bones,
    // surfaces need the materials, and animation tracks need the paths of the entries that
    // add_node creates.
    bool build() {
        const size_t n = m_.nodes.size();
        parent_.assign(n, -1);
        for (size_t i = 0; i < n; ++i)
            for (int c : m_.nodes[i].children) {
                // Each node may be listed as a child once; a second listing would give it two
                // parents, and its subtree would be added twice.
                if (c < 0 || size_t(c) >= n || parent_[size_t(c)] != -1 || size_t(c) == i)
                    return fail("node hierarchy is not a tree");
                parent_[size_t(c)] = int(i);
            }
        // A cycle would leave every node of it with a parent: walk up with a bound.
        for (size_t i = 0; i < n; ++i) {
            size_t steps = 0;
            // A chain without a cycle has fewer than n parents. For two nodes that are each
            // other's parent, n is 2 and the third step fails.
            for (int p = parent_[i]; p >= 0; p = parent_[size_t(p)])
                if (++steps > n) return fail("node hierarchy has a cycle");
        }
        locals_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            bool ok = true;
            locals_[i] = node_transform(m_.nodes[i], ok);
            if (!ok) return fail("node transform is not finite");
        }
        if (!collect_joints()) return false;
        if (!load_materials()) return false;
        // Empty slots mean not built yet: mesh() and skin() fill them on first use, so meshes that
        // no added node shows are not read.
        meshes_.assign(m_.meshes.size(), nullptr);
        skins_.assign(m_.skins.size(), nullptr);
        std::vector<int> roots;
        if (!m_.scenes.empty()) {
            // A missing or invalid default scene falls back to the first one.
            const int s = m_.defaultScene >= 0 && size_t(m_.defaultScene) < m_.scenes.size() ? m_.defaultScene : 0;
            // Listed nodes that have a parent are passed over, as they come in with that parent's
            // subtree.
            for (int r : m_.scenes[size_t(s)].nodes)
                if (r >= 0 && size_t(r) < n && parent_[size_t(r)] == -1) roots.push_back(r);
        } else {
            for (size_t i = 0; i < n; ++i)
                if (parent_[i] == -1) roots.push_back(int(i));
        }
        // When the first root joint has no parent, no call of add_node would create the skeleton,
        // so it is made at the top level before the nodes that need it.
        if (skeleton_parent_ == -1 && !joints_.empty()) make_skeleton(-1);
        for (int r : roots)
            if (!add_node(r, -1)) return false;
        // The skeleton is created on reaching the parent of the first root joint; if that node
        // lies outside the chosen scene, there is nothing to hold the bones.
        if (!joints_.empty() && skeleton_spec_ < 0) return fail("the skeleton's joints are not in the scene");
        return load_animations();
    }

    // The builder's own message goes first, as it names the mesh or clip. The reader's is used
    // where a method just passed a failed read on, as mesh() does for positions.
    const std::string& error() const { return error_.empty() ? r_.error : error_; }

  private:
    bool fail(std::string what) {
        if (error_.empty()) error_ = std::move(what);
        return false;
    }
    void warn(std::string what) { warnings_.push_back(std::move(what)); }

    // Multiplies the local transforms from the node up to its root, the node's own included. A
    // negative index gives the identity.
    Transform3D global_of(int node) const {
        Transform3D t;
        for (int p = node; p >= 0; p = parent_[size_t(p)]) t = locals_[size_t(p)] * t;
        return t;
    }

    // Merges the joints of all skins into one bone list, since the scene gets a single skeleton. A
    // joint used by several skins becomes one bone.
    bool collect_joints() {
        for (const tinygltf::Skin& s : m_.skins)
            for (int j : s.joints) {
                if (j < 0 || size_t(j) >= m_.nodes.size()) return fail("skin joint out of range");
                // The set drops repeats and keeps the joints in index order, so the same file
                // gives the same bones each time.
                joints_.insert(j);
            }
        if (joints_.empty()) return true;
        // Bones in depth-first order from the root joints, parents first.
        std::vector<int> root_joints;
        // A root joint is one whose parent is missing or is not a joint. As the nodes form a tree,
        // there is at least one.
        for (int j : joints_)
            if (parent_[size_t(j)] < 0 || !joints_.count(parent_[size_t(j)])) root_joints.push_back(j);
        // The skeleton hangs below the parent of the lowest-numbered root joint; other root joints
        // are brought into its space below.
        skeleton_parent_ = parent_[size_t(root_joints.front())];
        // Joints between root joints that are not joints themselves would be lost: refuse that shape.
        std::function<bool(int, int)> visit = [&](int node, int parent_bone) -> bool {
            const tinygltf::Node& nd = m_.nodes[size_t(node)];
            std::string name = nd.name.empty() ? "Bone" + std::to_string(node) : nd.name;
            // Skins, attachments and animation tracks refer to bones by name, so two equal names
            // could not be told apart.
            for (const ModelScene::Bone& b : out_.bones)
                if (b.name == name) return fail("two bones named '" + name + "'");
            // For a bone below another bone, or directly below the skeleton's parent, the local
            // transform already is the rest pose.
            Transform3D rest = locals_[size_t(node)];
            if (parent_bone < 0 && parent_[size_t(node)] != skeleton_parent_) {
                const Transform3D base = skeleton_parent_ >= 0 ? global_of(skeleton_parent_) : Transform3D{};
                // A root joint elsewhere in the tree is expressed relative to the skeleton's
                // parent: with that parent at x = 2 and the joint at x = 5 in the scene, the rest
                // is x = 3.
                rest = base.affine_inverse() * global_of(node);
            }
            // The index is fixed before the children are visited, so a parent bone always has a
            // lower index than its children.
            bone_of_[node] = int(out_.bones.size());
            out_.bones.push_back({name, parent_bone, rest});
            const int me = bone_of_[node];
            for (int c : nd.children)
                if (joints_.count(c) && !visit(c, me)) return false;
            return true;
        };
        for (int j : root_joints)
            if (!visit(j, -1)) return false;
        return true;
    }

    // Fills textures_ and materials_ at the same indices as in the file, so glTF numbers can be
    // used directly. An unusable image leaves a null texture, and the materials that use it are
    // still made.
    bool load_materials() {
        textures_.assign(m_.textures.size(), nullptr);
        for (size_t i = 0; i < m_.textures.size(); ++i) {
            const int src = m_.textures[i].source;
            if (src < 0 || size_t(src) >= m_.images.size()) continue;
            const tinygltf::Image& im = m_.images[size_t(src)];
            // The byte count must match the sides exactly, four bytes per pixel; a 2 x 2 image has
            // 16.
            if (im.width <= 0 || im.height <= 0 || im.width > Image::MAX_SIDE || im.height > Image::MAX_SIDE ||
                im.component != 4 || im.bits != 8 ||
                im.image.size() != size_t(im.width) * size_t(im.height) * 4) {
                warn("image " + std::to_string(src) + " is not 8-bit RGBA; left out");
                continue;
            }
            Image img;
            if (img.set_data(im.width, im.height, Image::Format::RGBA8, im.image)) textures_[i] = ImageTexture::create_from_image(std::move(img));
        }
        for (const tinygltf::Material& mt : m_.materials) {
            auto sm = StandardMaterial3D::create();
            sm->name = mt.name;
            const std::vector<double>& c = mt.pbrMetallicRoughness.baseColorFactor;
            if (c.size() == 4) {
                Color col{float(c[0]), float(c[1]), float(c[2]), float(c[3])};
                // A colour with a number that is not finite is ignored as a whole, and the
                // material keeps its default.
                if (std::isfinite(col.r) && std::isfinite(col.g) && std::isfinite(col.b) && std::isfinite(col.a))
                    sm->albedo_color = col;
            }
            const double rough = mt.pbrMetallicRoughness.roughnessFactor;
            if (std::isfinite(rough)) sm->roughness = float(std::clamp(rough, 0.0, 1.0));
            const int t = mt.pbrMetallicRoughness.baseColorTexture.index;
            if (t >= 0 && size_t(t) < textures_.size()) sm->albedo_texture = textures_[size_t(t)];
            sm->double_sided = mt.doubleSided;
            // The extension's presence alone marks the material as unlit; it has no settings to
            // read.
            sm->unshaded = mt.extensions.count("KHR_materials_unlit") > 0;
            materials_.push_back(std::move(sm));
        }
        return true;
    }

    // Returns the mesh for a glTF index, building it on the first call and sharing it with later
    // nodes. Null means failure, with the reason kept for error().
    MeshRef mesh(int index) {
        if (meshes_[size_t(index)]) return meshes_[size_t(index)];
        const tinygltf::Mesh& gm = m_.meshes[size_t(index)];
        auto mesh = ArrayMesh::create();
        size_t targets = 0;
        // Shapes belong to the whole mesh, so the primitive with the most targets sets their
        // number; add_surface fills up the others with empty shapes.
        for (const tinygltf::Primitive& p : gm.primitives) targets = std::max(targets, p.targets.size());
        std::vector<std::string> names;
        // glTF has no field of its own for shape names; exporters commonly put them into the
        // extras as targetNames. Gaps in that list become "Shape0", "Shape1" and so on.
        if (gm.extras.Has("targetNames") && gm.extras.Get("targetNames").IsArray()) {
            const tinygltf::Value& v = gm.extras.Get("targetNames");
            for (size_t i = 0; i < v.ArrayLen(); ++i)
                names.push_back(v.Get(int(i)).IsString() ? v.Get(int(i)).Get<std::string>() : std::string());
        }
        for (size_t k = 0; k < targets; ++k)
            mesh->add_blend_shape(k < names.size() && !names[k].empty() ? names[k] : "Shape" + std::to_string(k));
        for (const tinygltf::Primitive& p : gm.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES) {
                warn("mesh '" + gm.name + "': a primitive that is not triangles is left out");
                continue;
            }
            ArrayMesh::Surface s;
            std::vector<float> f;
            size_t count = 0, n = 0;
            // Returns -1 for an attribute the primitive lacks, which the code below takes as not
            // present.
            auto attr = [&](const char* key) {
                auto it = p.attributes.find(key);
                return it == p.attributes.end() ? -1 : it->second;
            };
            if (attr("POSITION") < 0) return fail_mesh("mesh '" + gm.name + "' has no positions");
            // Sets n, the vertex count that every other attribute of this primitive has to match.
            if (!r_.floats(attr("POSITION"), 3, f, n)) return nullptr;
            for (size_t i = 0; i < n; ++i) s.vertices.push_back({f[i * 3], f[i * 3 + 1], f[i * 3 + 2]});
            if (attr("NORMAL") >= 0) {
                if (!r_.floats(attr("NORMAL"), 3, f, count) || count != n) return fail_mesh("normals do not match positions");
                for (size_t i = 0; i < n; ++i) s.normals.push_back(Vector3{f[i * 3], f[i * 3 + 1], f[i * 3 + 2]}.normalized());
            }
            if (attr("TEXCOORD_0") >= 0) {
                if (!r_.floats(attr("TEXCOORD_0"), 2, f, count) || count != n) return fail_mesh("uvs do not match positions");
                for (size_t i = 0; i < n; ++i) s.uvs.push_back({f[i * 2], f[i * 2 + 1]});
            }
            if (attr("COLOR_0") >= 0) {
                const int ci = attr("COLOR_0");
                if (size_t(ci) >= m_.accessors.size()) return fail_mesh("colour accessor out of range");
                const int comps = tinygltf::GetNumComponentsInType(uint32_t(m_.accessors[size_t(ci)].type));
                if ((comps != 3 && comps != 4) || !r_.floats(ci, comps, f, count) || count != n)
                    return fail_mesh("colours do not match positions");
                // Colours with three components get an alpha of 1.
                for (size_t i = 0; i < n; ++i)
                    s.colors.push_back({f[i * size_t(comps)], f[i * size_t(comps) + 1], f[i * size_t(comps) + 2],
                                        comps == 4 ? f[i * 4 + 3] : 1.0f});
            }
            // glTF stores joints and weights in sets of four. A second set raises the surface to 8
            // influences, and the arrays are laid out anew so that the eight entries of a vertex
            // stand together.
            for (int set = 0; set < 2; ++set) {
                const int ja = attr(set == 0 ? "JOINTS_0" : "JOINTS_1");
                const int wa = attr(set == 0 ? "WEIGHTS_0" : "WEIGHTS_1");
                if (ja < 0 && wa < 0) break;
                if (ja < 0 || wa < 0) return fail_mesh("joints without weights or weights without joints");
                std::vector<uint32_t> js;
                if (!r_.uints(ja, 4, js, count) || count != n) return fail_mesh("joints do not match positions");
                if (!r_.floats(wa, 4, f, count) || count != n) return fail_mesh("weights do not match positions");
                s.influences += 4;
                std::vector<uint16_t> bones(n * size_t(s.influences));
                std::vector<float> weights(n * size_t(s.influences));
                // The entries per vertex from the previous pass: 0 for the first set, 4 for the
                // second. In the second pass vertex 2 has its old entries at 16..19 and its new
                // ones at 20..23.
                const size_t old = size_t(s.influences - 4);
                for (size_t i = 0; i < n; ++i) {
                    for (size_t k = 0; k < old; ++k) {
                        bones[i * size_t(s.influences) + k] = s.bones[i * old + k];
                        weights[i * size_t(s.influences) + k] = s.weights[i * old + k];
                    }
                    for (size_t k = 0; k < 4; ++k) {
                        // Surfaces store joints in 16 bits, so a larger number would be cut off
                        // and name another joint.
                        if (js[i * 4 + k] > 65535) return fail_mesh("joint index out of range");
                        bones[i * size_t(s.influences) + old + k] = uint16_t(js[i * 4 + k]);
                        // Negative weights become 0, as add_surface would refuse the whole surface
                        // over one of them.
                        weights[i * size_t(s.influences) + old + k] = std::max(0.0f, f[i * 4 + k]);
                    }
                }
                s.bones = std::move(bones);
                s.weights = std::move(weights);
            }
            if (p.indices >= 0) {
                if (!r_.uints(p.indices, 1, s.indices, count)) return nullptr;
            }
            // Both lists get an entry for each target, even an empty one, so that position k in
            // them stays shape k of the mesh.
            for (size_t k = 0; k < p.targets.size(); ++k) {
                std::vector<Vector3> dp, dn;
                auto it = p.targets[k].find("POSITION");
                if (it != p.targets[k].end()) {
                    if (!r_.floats(it->second, 3, f, count) || count != n) return fail_mesh("blend shape does not match positions");
                    for (size_t i = 0; i < n; ++i) dp.push_back({f[i * 3], f[i * 3 + 1], f[i * 3 + 2]});
                }
                it = p.targets[k].find("NORMAL");
                if (it != p.targets[k].end()) {
                    if (!r_.floats(it->second, 3, f, count) || count != n) return fail_mesh("blend shape does not match normals");
                    for (size_t i = 0; i < n; ++i) dn.push_back({f[i * 3], f[i * 3 + 1], f[i * 3 + 2]});
                }
                s.blend_positions.push_back(std::move(dp));
                s.blend_normals.push_back(std::move(dn));
            }
            if (p.material >= 0 && size_t(p.material) < materials_.size()) s.material = materials_[size_t(p.material)];
            s.name = gm.name;
            // Catches what was not compared above, such as an index beyond the last vertex or a
            // triangle left incomplete.
            if (!mesh->add_surface(std::move(s))) return fail_mesh("mesh '" + gm.name + "' has inconsistent arrays");
        }
        // Stored only when complete, so a failed mesh is not handed out from the cache.
        meshes_[size_t(index)] = mesh;
        return mesh;
    }

    // Lets mesh() record a message and return null in one statement.
    MeshRef fail_mesh(std::string what) {
        fail(std::move(what));
        return nullptr;
    }

    // Builds a skin once per index and shares it. Bind j belongs to joint j of the glTF skin,
    // which is the number the vertices carry, so the order of the joints must be kept.
    SkinRef skin(int index) {
        if (skins_[size_t(index)]) return skins_[size_t(index)];
        const tinygltf::Skin& gs = m_.skins[size_t(index)];
        auto skin = Skin::create();
        std::vector<float> f;
        size_t count = 0;
        // A skin without matrices is valid and uses the identity for each joint.
        if (gs.inverseBindMatrices >= 0) {
            if (!r_.floats(gs.inverseBindMatrices, 16, f, count) || count != gs.joints.size()) {
                fail("inverse bind matrices do not match the joints");
                return nullptr;
            }
        }
        for (size_t j = 0; j < gs.joints.size(); ++j) {
            Transform3D ibm;
            if (!f.empty()) {
                // Sixteen floats per joint, column by column; the fourth of each column is not
                // needed for an affine transform and is skipped.
                const float* m = f.data() + j * 16;
                ibm = Transform3D(Basis(Vector3(m[0], m[1], m[2]), Vector3(m[4], m[5], m[6]), Vector3(m[8], m[9], m[10])),
                                  Vector3(m[12], m[13], m[14]));
            }
            // The bind names its bone instead of numbering it, so the skin does not depend on the
            // order of the bone list.
            skin->add_named_bind(out_.bones[size_t(bone_of_.at(gs.joints[j]))].name, ibm);
        }
        skins_[size_t(index)] = skin;
        return skin;
    }

    // Adds the one skeleton entry and remembers its number, which attachments use as their parent
    // and bone tracks as the start of their path.
    void make_skeleton(int parent_spec) {
        ModelScene::NodeSpec spec;
        spec.kind = ModelScene::NodeSpec::Kind::SKELETON;
        spec.name = unique_name(parent_spec, "Skeleton3D");
        spec.parent = parent_spec;
        skeleton_spec_ = int(out_.nodes.size());
        out_.nodes.push_back(std::move(spec));
    }

    // Keeps the names below one parent distinct, so that a path leads to one entry. A second "Arm"
    // becomes "Arm2", the next "Arm3"; the same name below another parent is left alone.
    std::string unique_name(int parent_spec, std::string wanted) {
        std::set<std::string>& used = names_[parent_spec];
        std::string name = wanted;
        for (int k = 2; used.count(name); ++k) name = wanted + std::to_string(k);
        used.insert(name);
        return name;
    }

    // Adds glTF node `index` (and its subtree) below the scene entry numbered `parent_spec`.
    bool add_node(int index, int parent_spec) {
        // Counts the nodes added over the whole build, not the depth. With 3 nodes the limit is
        // 14, which stops a scene list that names the same root again and again.
        if (++added_ > m_.nodes.size() * 2 + 8) return fail("node hierarchy too deep");
        const tinygltf::Node& nd = m_.nodes[size_t(index)];
        if (joints_.count(index)) {
            // A joint is a bone: its other children follow it through an attachment.
            std::vector<int> others;
            for (int c : nd.children)
                if (!joints_.count(c)) others.push_back(c);
            int attach = -1;
            // An attachment is made only for a joint that carries something besides bones; the
            // rest of the joints exist just in the bone list.
            if (!others.empty() || nd.mesh >= 0) {
                ModelScene::NodeSpec a;
                a.kind = ModelScene::NodeSpec::Kind::ATTACHMENT;
                a.parent = skeleton_spec_;
                a.name = unique_name(skeleton_spec_, node_name(out_.bones[size_t(bone_of_[index])].name, "Bone", index));
                a.bone = out_.bones[size_t(bone_of_[index])].name;
                attach = int(out_.nodes.size());
                out_.nodes.push_back(std::move(a));
                // The attachment already stands at the bone's pose, so the mesh below it gets no
                // transform of its own; adding the node's local one would apply it twice.
                if (nd.mesh >= 0 && !add_mesh_spec(nd, index, attach, Transform3D{})) return false;
            }
            for (int c : others)
                if (!add_node(c, attach)) return false;
            // Joints below this one are visited for the sake of what hangs on them. The parent
            // passed on does not matter, as their attachments go below the skeleton.
            for (int c : nd.children)
                if (joints_.count(c) && !add_node(c, attach)) return false;
            return true;
        }
        // The number of the entry about to be added. It holds for both branches, because each adds
        // exactly one entry for this node.
        const int me = int(out_.nodes.size());
        if (nd.mesh >= 0) {
            if (!add_mesh_spec(nd, index, parent_spec, locals_[size_t(index)])) return false;
        } else {
            ModelScene::NodeSpec s;
            s.name = unique_name(parent_spec, node_name(nd.name, "Node", index));
            s.parent = parent_spec;
            s.transform = locals_[size_t(index)];
            out_.nodes.push_back(std::move(s));
        }
        spec_of_[index] = me;
        // Made before the children are added, as the joints among them need the skeleton's number
        // for their attachments.
        if (index == skeleton_parent_) make_skeleton(me);
        for (int c : nd.children)
            if (!add_node(c, me)) return false;
        return true;
    }

    // Adds a mesh entry with its starting blend values and its skin. Also used for a mesh on a
    // joint, where `parent_spec` is the attachment.
    bool add_mesh_spec(const tinygltf::Node& nd, int index, int parent_spec, const Transform3D& t) {
        if (nd.mesh < 0 || size_t(nd.mesh) >= m_.meshes.size()) return fail("mesh index out of range");
        ModelScene::NodeSpec s;
        s.kind = ModelScene::NodeSpec::Kind::MESH;
        // The node's name is preferred, then the mesh's; with neither, node_name makes one such as
        // "Mesh4".
        std::string wanted = nd.name.empty() ? m_.meshes[size_t(nd.mesh)].name : nd.name;
        s.name = unique_name(parent_spec, node_name(wanted, "Mesh", index));
        s.parent = parent_spec;
        s.transform = t;
        s.mesh = mesh(nd.mesh);
        if (!s.mesh) return false;
        // Weights on the node take the place of the mesh's defaults as a whole; the two are not
        // mixed.
        const std::vector<double>& w = nd.weights.empty() ? m_.meshes[size_t(nd.mesh)].weights : nd.weights;
        for (double v : w) s.blend_values.push_back(std::isfinite(v) ? float(v) : 0.0f);
        if (nd.skin >= 0) {
            if (size_t(nd.skin) >= m_.skins.size()) return fail("skin index out of range");
            s.skin = skin(nd.skin);
            if (!s.skin) return false;
            // Mesh and skin are stored apart in the file and may disagree. Checking each vertex
            // here lets later code use its joint numbers as bind indices.
            for (const ArrayMesh::Surface& sf : s.mesh->surfaces())
                for (uint16_t b : sf.bones)
                    if (b >= s.skin->get_bind_count()) return fail("a vertex names a joint the skin does not have");
        }
        // Kept apart from spec_of_, since a mesh on a joint has an entry here but none there.
        mesh_spec_of_[index] = int(out_.nodes.size());
        out_.nodes.push_back(std::move(s));
        return true;
    }

    // The path of a scene entry from the instance's root ("Armature/Skeleton3D").
    std::string path_of(int spec) const {
        std::string path;
        for (int s = spec; s >= 0; s = out_.nodes[size_t(s)].parent)
            path = out_.nodes[size_t(s)].name + (path.empty() ? "" : "/" + path);
        return path;
    }

    // Makes one clip per glTF animation, with a track for each usable channel and one per shape
    // for blend weights. Runs last, because tracks address their targets by the paths of finished
    // entries.
    bool load_animations() {
        for (size_t ai = 0; ai < m_.animations.size(); ++ai) {
            const tinygltf::Animation& ga = m_.animations[ai];
            auto clip = Animation3D::create(0.0);
            double length = 0.0;
            for (const tinygltf::AnimationChannel& ch : ga.channels) {
                if (ch.sampler < 0 || size_t(ch.sampler) >= ga.samplers.size()) return fail("animation sampler out of range");
                if (ch.target_node < 0 || size_t(ch.target_node) >= m_.nodes.size()) {
                    warn("clip '" + ga.name + "': a channel without a node is left out");
                    continue;
                }
                const tinygltf::AnimationSampler& sm = ga.samplers[size_t(ch.sampler)];
                std::vector<float> times, values;
                size_t nt = 0, nv = 0;
                if (!r_.floats(sm.input, 1, times, nt)) return false;
                // Equal neighbouring times pass; only a step backwards ends the load.
                for (size_t i = 0; i + 1 < nt; ++i)
                    if (!(times[i + 1] >= times[i])) return fail("clip '" + ga.name + "': key times go backwards");
                // A clip lasts until the latest key of its channels. back() is valid, as floats()
                // refuses an empty accessor.
                length = std::max(length, double(times.back()));
                Animation3D::Interpolation interp = Animation3D::Interpolation::LINEAR;
                const bool cubic = sm.interpolation == "CUBICSPLINE";
                if (sm.interpolation == "STEP") interp = Animation3D::Interpolation::STEP;
                if (cubic) warn("clip '" + ga.name + "': cubic keys are played linearly");
                const int node = ch.target_node;
                std::string path;
                if (joints_.count(node)) {
                    // Bone tracks name the skeleton's path and the bone, such as
                    // "Armature/Skeleton3D:Hip".
                    path = path_of(skeleton_spec_) + ":" + out_.bones[size_t(bone_of_[node])].name;
                } else if (ch.target_path == "weights") {
                    auto it = mesh_spec_of_.find(node);
                    // A mesh outside the loaded scene has no entry, so its channel is passed over
                    // without a warning.
                    if (it == mesh_spec_of_.end()) continue;
                    path = path_of(it->second);
                } else {
                    auto it = spec_of_.find(node);
                    if (it == spec_of_.end()) {
                        auto mt = mesh_spec_of_.find(node);
                        if (mt == mesh_spec_of_.end()) continue;
                        path = path_of(mt->second);
                    } else {
                        path = path_of(it->second);
                    }
                }
                // Cubic samplers hold (in-tangent, value, out-tangent) per key: take the value.
                auto value_at = [&](size_t key, size_t comps, size_t elem) {
                    // With three components, the value of cubic key 2 starts at (2 * 3 + 1) * 3 =
                    // 21, after the keys before it and its own in-tangent.
                    return cubic ? values[(key * 3 + 1) * comps + elem] : values[key * comps + elem];
                };
                if (ch.target_path == "translation" || ch.target_path == "scale") {
                    // Five key times need five values, or fifteen for a cubic sampler.
                    if (!r_.floats(sm.output, 3, values, nv) || nv != nt * (cubic ? 3 : 1)) return fail("clip '" + ga.name + "': keys do not match times");
                    const bool pos = ch.target_path == "translation";
                    const int t = clip->add_track(pos ? Animation3D::TrackType::POSITION : Animation3D::TrackType::SCALE, path, interp);
                    for (size_t k = 0; k < nt; ++k) {
                        const Vector3 v{value_at(k, 3, 0), value_at(k, 3, 1), value_at(k, 3, 2)};
                        if (pos)
                            (void)clip->position_track_insert_key(t, times[k], v);
                        else
                            (void)clip->scale_track_insert_key(t, times[k], v);
                    }
                } else if (ch.target_path == "rotation") {
                    if (!r_.floats(sm.output, 4, values, nv) || nv != nt * (cubic ? 3 : 1)) return fail("clip '" + ga.name + "': keys do not match times");
                    const int t = clip->add_track(Animation3D::TrackType::ROTATION, path, interp);
                    for (size_t k = 0; k < nt; ++k)
                        (void)clip->rotation_track_insert_key(
                            t, times[k], Quaternion(value_at(k, 4, 0), value_at(k, 4, 1), value_at(k, 4, 2), value_at(k, 4, 3)));
                } else if (ch.target_path == "weights") {
                    const ModelScene::NodeSpec& ms = out_.nodes[size_t(mesh_spec_of_[node])];
                    const size_t shapes = size_t(ms.mesh->get_blend_shape_count());
                    if (shapes == 0) continue;
                    // The weights are one flat list with all shapes of a key together, so the
                    // count must be keys times shapes, and three times that for cubic keys.
                    if (!r_.floats(sm.output, 1, values, nv) || nv != nt * shapes * (cubic ? 3 : 1)) return fail("clip '" + ga.name + "': weights do not match times");
                    // Splits the list into one track per shape: with 3 shapes, shape 2 at key 1 is
                    // value 1 * 3 + 2 = 5.
                    for (size_t k = 0; k < shapes; ++k) {
                        const int t = clip->add_track(Animation3D::TrackType::BLEND_SHAPE, path + ":" + ms.mesh->get_blend_shape_name(int(k)), interp);
                        for (size_t key = 0; key < nt; ++key)
                            (void)clip->blend_shape_track_insert_key(t, times[key], value_at(key, shapes, k));
                    }
                } else {
                    warn("clip '" + ga.name + "': channel '" + ch.target_path + "' is left out");
                }
            }
            // Set at the end, when the channels have shown how long the clip is.
            clip->set_length(length);
            std::string name = ga.name.empty() ? "Clip" + std::to_string(ai) : ga.name;
            // A clip is addressed as "lib/clip", so a slash in its own name would be taken for the
            // separator: "walk/fast" becomes "walk_fast".
            for (char& c : name)
                if (c == '/' || c == ':') c = '_';
            if (out_.clips->has_animation(name)) warn("two clips named '" + name + "'; the later one is kept");
            (void)out_.clips->add_animation(name, clip);
        }
        return true;
    }

    const tinygltf::Model& m_;
    std::vector<std::string>& warnings_;
    ModelScene& out_;
    Reader r_;
    std::string error_;
    // The parent of each glTF node by index, -1 for a root; build() fills it before anything walks
    // the tree.
    std::vector<int> parent_;
    std::vector<Transform3D> locals_;
    std::set<int> joints_;
    // From glTF node index to position in out_.bones, for joints only.
    std::map<int, int> bone_of_;
    int skeleton_parent_ = -1;
    int skeleton_spec_ = -1;
    // From glTF node index to entry number; a plain mesh node stands in both, a mesh on a joint
    // only in the second.
    std::map<int, int> spec_of_, mesh_spec_of_;
    // The names taken so far, by the entry number of the parent; -1 holds those at the top level.
    std::map<int, std::set<std::string>> names_;
    std::vector<std::shared_ptr<ImageTexture>> textures_;
    std::vector<std::shared_ptr<StandardMaterial3D>> materials_;
    std::vector<MeshRef> meshes_;
    std::vector<SkinRef> skins_;
    size_t added_ = 0;
};

// Images come decoded as PNG through the engine's own decoder; anything else is refused.
bool load_image(tinygltf::Image* image, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
                int size, void*) {
    Image img;
    // The size is tested first, since a negative one would turn into a huge length in the cast.
    if (size <= 0 || !img.load_png_from_buffer(std::span<const uint8_t>(bytes, size_t(size)))) {
        if (err) *err += "an image that is not a PNG\n";
        return false;
    }
    // load_materials accepts nothing but 8-bit RGBA, so other PNG formats are converted here.
    if (img.get_format() != Image::Format::RGBA8) img.convert(Image::Format::RGBA8);
    image->width = img.get_width();
    image->height = img.get_height();
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(img.get_data().begin(), img.get_data().end());
    return true;
}

// Together with the three functions below, this takes the place of tinygltf's file access: no file
// exists, reads and writes fail, so a model must carry its buffers and images inside itself.
bool no_file(const std::string&, void*) {
    return false;
}
std::string same_path(const std::string& p, void*) {
    return p;
}
bool no_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "outside file '" + path + "' refused\n";
    return false;
}
bool no_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing refused\n";
    return false;
}

}  // namespace

// Parses the bytes and builds the scene. `name` serves as a label in messages and gives the root
// its name. The result has a scene only on success; otherwise `error` is set, and warnings may be
// there in both cases.
GltfLoader::Result GltfLoader::load_bytes(std::span<const uint8_t> bytes, std::string_view name) {
    Result result;
    const std::string label(name);
    if (bytes.empty()) {
        result.error = "'" + label + "': empty file";
        return result;
    }
    if (bytes.size() > MAX_BYTES) {
        result.error = "'" + label + "': file too large";
        return result;
    }
    tinygltf::Model model;
    tinygltf::TinyGLTF gltf;
    gltf.SetImageLoader(load_image, nullptr);
    gltf.SetFsCallbacks(tinygltf::FsCallbacks{no_file, same_path, no_read, no_write, nullptr});
    std::string err, warn;
    bool ok = false;
    try {
        // A binary glTF file begins with these four characters; everything else is tried as JSON
        // text.
        const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
        if (binary)
            ok = gltf.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()), "");
        else
            ok = gltf.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                          unsigned(bytes.size()), "");
    } catch (const std::exception& e) {
        ok = false;
        err = e.what();
    }
    // Passed on before the result is looked at, so the parser's warnings are kept when it fails.
    if (!warn.empty()) result.warnings.push_back(warn);
    if (!ok) {
        result.error = "'" + label + "': " + (err.empty() ? std::string("not a glTF file") : err);
        return result;
    }
    auto scene = std::make_shared<ModelScene>();
    // Strips the folders and the last extension: "models/robot.v2.glb" gives "robot.v2", which
    // node_name turns into "robot_v2".
    std::string root = label;
    const size_t slash = root.find_last_of('/');
    if (slash != std::string::npos) root = root.substr(slash + 1);
    const size_t dot = root.find_last_of('.');
    // A dot in first place is not taken as the start of an extension, as that would leave an empty
    // name.
    if (dot != std::string::npos && dot > 0) root = root.substr(0, dot);
    scene->name = node_name(root, "Model", 0);
    Builder builder(model, result.warnings, *scene);
    bool built = false;
    // Lookups and allocations inside the build may throw; the exception ends here as an ordinary
    // error message.
    try {
        built = builder.build();
    } catch (const std::exception& e) {
        result.error = "'" + label + "': " + e.what();
        return result;
    }
    if (!built) {
        result.error = "'" + label + "': " + builder.error();
        return result;
    }
    // The scene is handed over only now, so a caller does not get to see one that is half built.
    result.scene = std::move(scene);
    return result;
}

// The size limit goes to the read itself, so an oversized file is turned down there; load_bytes
// checks again for callers who bring their own bytes.
GltfLoader::Result GltfLoader::load_file(const std::string& path) {
    FileBytes f = read_file(path, MAX_BYTES);
    if (!f.ok()) {
        Result r;
        r.error = "'" + path + "': " + f.status.message;
        return r;
    }
    return load_bytes(f.bytes, path);
}

// Works like load_file but reads through `content`, and keeps the content path as the label in
// messages.
GltfLoader::Result GltfLoader::load_from_content(const Content& content, std::string_view path) {
    FileBytes f = content.read(path, MAX_BYTES);
    if (!f.ok()) {
        Result r;
        r.error = "'" + std::string(path) + "': " + f.status.message;
        return r;
    }
    return load_bytes(f.bytes, path);
}

}  // namespace qrv
