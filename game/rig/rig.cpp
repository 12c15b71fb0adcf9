/*
 * Builds a soldier as a tree of bones with picture pieces hung on them. assemble() replaces the
 * old skeleton, creates a bone per joint at its offset from its parent, then either cuts a sprite
 * cell into one layer per joint or attaches the manual parts. The joints list filled there is what
 * the later lookups rely on, and free_skeleton() empties it together with the nodes. Pictures come
 * from one source that is looked up on first use and then kept.
 */
#include "game/rig/rig.h"

#include <algorithm>

#include "engine/core/geometry2d.h"
#include "engine/render/image_texture.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

Rig::Rig() : Rig("Rig") {}

// The pictures are borrowed, not owned, so they must outlive the rig.
Rig::Rig(RigPictures& pictures, std::string name) : Rig(std::move(name)) {
    pictures_ = &pictures;
}

Rig::~Rig() = default;

// Tries the source given at construction, then one found through the node, and creates its own as
// a last resort. The first one found is cached, so a source that becomes available later is not
// picked up.
RigPictures& Rig::pictures() const {
    if (!pictures_) pictures_ = RigPictures::of(*this);
    if (!pictures_) {
        own_pictures_ = std::make_unique<RigPictures>();
        pictures_ = own_pictures_.get();
    }
    return *pictures_;
}

Rig::Rig(std::string name) : Node2D(std::move(name)) {
    set_texture_filter(TextureFilterMode::NEAREST);
}

PerJoint<Vector2> Rig::standard_pivots(bool rifle) {
    return rifle ? RIFLE_PIVOTS : MG_PIVOTS;
}

// Turns absolute pivots into parent-relative ones: a child at (13, 26) under a parent at (10, 20)
// gets (3, 6). A joint without a parent is measured from ORIGIN.
PerJoint<Vector2> Rig::offsets_of(const PerJoint<Vector2>& pivots) {
    PerJoint<Vector2> out;
    for (Joint j : ALL_JOINTS) {
        std::optional<Joint> p = PARENTS[j];
        out[j] = pivots[j] - (p ? pivots[*p] : ORIGIN);
    }
    return out;
}

// Before assembly there are no bones to ask, so the manual part pivots stand in.
PerJoint<Vector2> Rig::rest_offsets() const {
    if (!is_assembled()) return offsets_of(Manual::pivots(ORIGIN));
    PerJoint<Vector2> out;
    for (Joint j : ALL_JOINTS)
        out[j] = joint(j)->rest_offset();
    return out;
}

// Multiplies each ancestor's transform on the left, up to but not including the rig, so the result
// is in rig space and leaves out the rig's own placement. A joint without a bone gives a default
// transform.
Transform2D Rig::rig_transform(Joint j) const {
    Bone* bone = joint(j);
    if (!bone) return {};
    // Bones chain through the skeleton, which sits unmoved at the rig's origin unless a user moved it.
    Transform2D t = bone->get_transform();
    for (const Node* n = bone->get_parent(); n && n != this; n = n->get_parent())
        if (const Node2D* n2 = dynamic_cast<const Node2D*>(n)) t = n2->get_transform() * t;
    return t;
}

void Rig::free_skeleton() {
    if (skeleton) {
        // On success the returned owner goes out of scope here and destroys the whole bone tree at
        // once.
        std::unique_ptr<Node> old = remove_child(skeleton);
        if (!old) {
            // Busy walking its children: it cannot leave now, so it goes at the end of the frame and
            // stops counting as the skeleton (and stops drawing) at once.
            skeleton->set_name("SkeletonReplaced");
            skeleton->hide();
            skeleton->queue_free();
        }
    }
    // These raw pointers refer to nodes of the old tree and must be cleared with it, or later
    // lookups would reach freed bones.
    skeleton = nullptr;
    joints.clear();
    enfield_prone_torso = nullptr;
}

bool Rig::assemble(int skin) {
    // Checked before anything is touched, so a rejected skin leaves the current skeleton in place.
    if (skin < 1 || skin >= SKIN_COUNT) return false;
    set_texture_filter(TextureFilterMode::NEAREST);
    free_skeleton();
    skeleton = add_child(std::make_unique<Node2D>("Skeleton"));
    skin_ = skin;
    uses_manual_parts = skin == MANUAL_ENFIELD;

    // Odd skins carry the rifle and even ones the machine gun, the same rule cut_sprite() uses;
    // pivots and cuts have to agree on it.
    PerJoint<Vector2> pivots = uses_manual_parts ? Manual::pivots(ORIGIN) : standard_pivots(skin % 2 == 1);
    std::vector<Image> layers;
    if (!uses_manual_parts) layers = cut_sprite(pictures(), skin);
    PerJoint<Vector2> offsets = offsets_of(pivots);

    for (Joint j : ALL_JOINTS) {
        std::optional<Joint> p = PARENTS[j];
        // Needs ALL_JOINTS to list parents before children and in index order, because the parent
        // is read from the list this loop is still filling.
        Node2D* parent = p ? joints[size_t(index(*p))] : skeleton;
        Bone* bone = parent->add_child(std::make_unique<Bone>(std::string(JOINT_IDS[j]), j));
        bone->set_rest(Transform2D::translation(offsets[j]));
        bone->apply_rest();
        joints.push_back(bone);
        if (uses_manual_parts || size_t(index(j)) >= layers.size()) continue;
        const Image& layer = layers[size_t(index(j))];
        bool visible = false;
        for (int y = 0; y < layer.get_height() && !visible; ++y)
            for (int x = 0; x < layer.get_width() && !visible; ++x)
                visible = layer.get_pixel(x, y).a > 0.0f;
        // A joint that received no pixels keeps its bone, which its children need, but gets no
        // sprite.
        if (!visible) continue;
        auto piece = std::make_unique<Sprite2D>("Layer");
        piece->set_texture(ImageTexture::create_from_image(layer));
        piece->set_centered(false);
        // Each layer is a full cell, so this puts the joint's pivot pixel on the bone's origin and
        // the piece turns about it. At rest the bone offsets cancel the shift and all layers line
        // up as the uncut picture.
        piece->set_position(-pivots[j]);
        // With relative depth the values would add up along the bone chain and spoil the order
        // given by DEPTHS.
        piece->set_z_as_relative(false);
        piece->set_z_index(DEPTHS[j]);
        bone->add_child(std::move(piece));
    }

    if (uses_manual_parts) {
        PerJoint<Node2D*> bones;
        for (Joint j : ALL_JOINTS)
            bones[j] = joint(j);
        Manual::attach(pictures(), bones);
        // Added after attach() so that it is the spine's last child, which is where
        // fit_enfield_art_to_qrv() looks for it.
        enfield_prone_torso = enfield_pose_part(SPINE, pictures().texture(Manual::PRONE_SHEET),
                                                Manual::PRONE_TORSO_REGION, Manual::PRONE_TORSO_DEPTH);
        if (enfield_prone_torso) {
            enfield_prone_torso->set_name("ProneTorso");
            enfield_prone_torso->set_position(Manual::PRONE_TORSO_CORNER);
            enfield_prone_torso->set_rotation_degrees(Manual::PRONE_TORSO_TURN);
        }
    }
    return true;
}

// The piece starts hidden and belongs to the bone; the returned pointer is only valid while that
// skeleton lives. Null means the joint has no bone.
Sprite2D* Rig::enfield_pose_part(Joint j, const std::shared_ptr<Texture2D>& sheet, Rect2 region, int depth) {
    Bone* bone = joint(j);
    if (!bone) return nullptr;
    auto piece = std::make_unique<Sprite2D>("PosePart");
    // The region becomes a picture of its own, so nothing beside it can ever be sampled.
    const auto* image_sheet = dynamic_cast<const ImageTexture*>(sheet.get());
    if (image_sheet) {
        Image cut = image_sheet->get_image().get_region(
            Rect2i(int(region.position.x), int(region.position.y), int(region.size.x), int(region.size.y)));
        // A region that yields no pixels is replaced by a 1 x 1 image, so the texture is never
        // made from an empty one.
        if (cut.is_empty()) cut = Image(1, 1, Image::Format::RGBA8);
        piece->set_texture(ImageTexture::create_from_image(std::move(cut)));
    } else {
        piece->set_texture(sheet);
        piece->set_region_enabled(true);
        piece->set_region_rect(region);
    }
    piece->set_centered(false);
    piece->set_visible(false);
    piece->set_z_as_relative(false);
    piece->set_z_index(depth);
    return bone->add_child(std::move(piece));
}

// Finds the pieces by their place from the end of the child lists, so it depends on the order in
// which assemble() adds them. Child counts are checked before the negative indices are used.
void Rig::fit_enfield_art_to_qrv(bool enabled, bool prone) {
    if (!uses_manual_parts || !is_assembled()) return;
    Bone* spine = joint(SPINE);
    Bone* far_forearm = joint(REAR_FOREARM);
    if (spine->get_child_count() < 2 || far_forearm->get_child_count() < 1) return;
    auto* torso = dynamic_cast<Sprite2D*>(spine->get_child(-2));
    auto* prone_torso = dynamic_cast<Sprite2D*>(spine->get_child(-1));
    auto* glove = dynamic_cast<Sprite2D*>(far_forearm->get_child(-1));
    const ManualPart& table = Manual::PARTS[0];  // the torso row
    if (torso) {
        float shown = enabled ? table.region.size.y - 4.0f : table.region.size.y;
        torso->set_region_enabled(true);
        torso->set_region_rect(Rect2(0, 0, table.region.size.x, shown));
        Vector2 p = torso->get_position();
        // The position is the sprite's centre, so it moves by half the cut height and the top edge
        // stays put: a 20 high piece cut to 16 has its centre 2 higher. Working from the table
        // rather than the current position keeps repeated calls from drifting.
        torso->set_position({p.x, table.corner.y + shown * 0.5f - Manual::PIVOTS[SPINE].y});
        torso->set_visible(!prone);
    }
    if (prone_torso) prone_torso->set_visible(prone);
    if (glove) glove->set_z_index(enabled ? 4 : 8);
}

// The order of the tests decides overlaps: head, then weapon, then the body bands from the legs
// up. Outside both outlines, (40.5, 85.5) is a REAR_SHIN pixel, and (54.5, 70.5) is FOREARM with a
// rifle but ARM without one. ROOT is never returned, so its layer stays blank.
Joint Rig::pixel_joint(Vector2 point, std::span<const Vector2> head, std::span<const Vector2> weapon,
                       bool rifle) {
    if (Geometry2D::is_point_in_polygon(point, head)) return HEAD;
    if (!weapon.empty() && Geometry2D::is_point_in_polygon(point, weapon)) return WEAPON;
    const float x = point.x, y = point.y;
    if (y >= 79) {
        if (x < 60) return y >= 89 ? REAR_BOOT : (y >= 84 ? REAR_SHIN : REAR_THIGH);
        return y >= 89 ? BOOT : (y >= 84 ? SHIN : THIGH);
    }
    if (x < 51 && y >= 66) return y >= 72 ? REAR_FOREARM : REAR_ARM;
    if (x >= 53 && x < 64 && y >= (rifle ? 69 : 73)) return FOREARM;
    if (x < 56 && y >= 65) return ARM;
    return y >= 76 ? PELVIS : SPINE;
}

// Each visible pixel is copied to exactly one layer at its own coordinates. A skin out of range
// gives a full set of blank layers, so callers can still index by joint.
std::vector<Image> Rig::cut_sprite(RigPictures& pictures, int skin) {
    std::vector<Image> layers;
    for (int j = 0; j < JOINT_COUNT; ++j)
        layers.emplace_back(CELL_SIZE, CELL_SIZE, Image::Format::RGBA8);
    if (skin < 1 || skin >= SKIN_COUNT) return layers;
    std::shared_ptr<const Image> sheet = pictures.image(SKIN_SHEETS[size_t(skin)]);
    const bool rifle = skin % 2 == 1;
    std::span<const Vector2> weapon =
        rifle ? std::span<const Vector2>(RIFLE_OUTLINE) : std::span<const Vector2>(MG_OUTLINE);
    // The bounding box of the cell's visible pixels.
    const int w = std::min(CELL_SIZE, sheet->get_width()), h = std::min(CELL_SIZE, sheet->get_height());
    // The box starts inside out, so a cell with no visible pixel leaves y0 above y1 and the
    // copying loop below does not run.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sheet->data()[(size_t(y) * size_t(sheet->get_width()) + size_t(x)) * 4 + 3] > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* src = sheet->data() + (size_t(y) * size_t(sheet->get_width()) + size_t(x)) * 4;
            if (src[3] == 0) continue;
            // Tests the pixel's centre, which keeps whole-number outline corners and band limits
            // from falling on the sample point.
            Joint j = pixel_joint({float(x) + 0.5f, float(y) + 0.5f}, HEAD_OUTLINE, weapon, rifle);
            uint8_t* dst = layers[size_t(index(j))].data() + (size_t(y) * CELL_SIZE + size_t(x)) * 4;
            std::copy(src, src + 4, dst);
        }
    return layers;
}

}  // namespace qrv::rig
