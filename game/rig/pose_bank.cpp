/*
 * Serves poses from a string-keyed cache: a request is clamped, turned into a key and looked up in
 * poses_, and a miss builds a hidden RigArt child whose canvas texture is the picture.
 * track_runner hangs a sprite under a soldier's art and records it in soldiers_ by the soldier's
 * node id. From then on _process runs update_soldiers, which reads the flat sheet's texture and
 * frame, gives the sprite the matching picture and hides the sheet.
 */
#include "game/rig/pose_bank.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/sprite2d.h"
#include "game/rig/bone.h"
#include "game/rig/march.h"
#include "game/rig/pose_bank_soldier.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/weapon_stance.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

bool holds_rifle(std::string_view weapon_id) {
    return WeaponStance::for_weapon(weapon_id) == WeaponStance::RIFLE;
}

}  // namespace

PoseBank::PoseBank() : PoseBank("PoseBank") {}
PoseBank::PoseBank(std::string name) : Node(std::move(name)) {
    set_process(true);
}
// The exit connections call forget on this bank, so they are cut for soldiers that outlive it; a
// soldier already freed no longer resolves and is passed over.
PoseBank::~PoseBank() {
    for (auto& [id, entry] : soldiers_)
        if (Node* node = ObjectDB::get_as<Node>(id)) node->tree_exiting.disconnect(entry.exit_connection);
}

int PoseBank::clamp_frame(Pose pose, int frame) {
    return std::clamp(frame, 0, pose == Pose::STAND ? 3 : 2);
}

std::string PoseBank::key(std::string_view weapon_id, Pose pose, int frame) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "/%d/%d", int(pose), frame);
    return std::string(weapon_id) + tail;
}

// The word fall stands where a pose key has a digit, so lewis/fall/0 cannot meet lewis/0/0 in the
// shared map.
std::string PoseBank::fall_key(std::string_view weapon_id, int frame) {
    return std::string(weapon_id) + "/fall/" + std::to_string(frame);
}

RigArt* PoseBank::make_renderer(const std::string& k) {
    auto art = std::make_unique<RigArt>("Pose");
    art->hide();
    RigArt* made = add_child(std::move(art));
    poses_[k] = made->get_instance_id();
    return made;
}

RigArt* PoseBank::renderer_for(std::string_view weapon_id, Pose pose, int frame) {
    // The pose is clamped before the frame because the frame range depends on it, and both before
    // the key is made, so standing frames 3 and 9 share one renderer.
    pose = Pose(std::clamp(int(pose), 0, 2));
    frame = clamp_frame(pose, frame);
    const std::string k = key(weapon_id, pose, frame);
    if (auto it = poses_.find(k); it != poses_.end())
        if (auto* art = ObjectDB::get_as<RigArt>(it->second)) return art;
    RigArt* art = make_renderer(k);
    // Every rifle hold, Mauser included, poses as a rifle.
    art->present(holds_rifle(weapon_id), pose, frame, frame, weapon_id, float(frame) / 3.0f);
    return art;
}

RigArt* PoseBank::fall_renderer_for(std::string_view weapon_id, int frame) {
    frame = std::clamp(frame, 0, int(FALL_ANGLES.size()) - 1);
    const std::string k = fall_key(weapon_id, frame);
    if (auto it = poses_.find(k); it != poses_.end())
        if (auto* art = ObjectDB::get_as<RigArt>(it->second)) return art;
    // Only a new renderer gets past here. The turns below add to the bones' present rotation, so
    // running them again on a cached art would tip it further each time.
    RigArt* art = make_renderer(k);
    art->present(holds_rifle(weapon_id), Pose::STAND, 0, 0, weapon_id, 0.0f);
    // Tipped backward before the picture is drawn.
    if (Rig* rig = art->active_rig()) {
        Bone* root = rig->joint(ROOT);
        // For frame 2 the root turns by -76 degrees and moves by (6, -5), the head turns by +6,
        // THIGH by +14 and REAR_THIGH by -10.
        root->set_rotation(root->get_rotation() - FALL_ANGLES[size_t(frame)] * DEG);
        root->set_position(root->get_position() + Vector2(3.0f * float(frame), frame <= 1 ? -2.0f : -5.0f));
        Bone* head = rig->joint(HEAD);
        head->set_rotation(head->get_rotation() + 3.0f * float(frame) * DEG);
        Bone* thigh = rig->joint(THIGH);
        thigh->set_rotation(thigh->get_rotation() + 7.0f * float(frame) * DEG);
        Bone* rear_thigh = rig->joint(REAR_THIGH);
        rear_thigh->set_rotation(rear_thigh->get_rotation() - 5.0f * float(frame) * DEG);
    }
    return art;
}

std::shared_ptr<Texture2D> PoseBank::texture_for(std::string_view weapon_id, Pose pose, int frame) {
    return renderer_for(weapon_id, pose, frame)->canvas_texture();
}

std::shared_ptr<Texture2D> PoseBank::fall_texture_for(std::string_view weapon_id, int frame) {
    return fall_renderer_for(weapon_id, frame)->canvas_texture();
}

Sprite2D& PoseBank::artwork(Sprite2D& sprite, std::string_view weapon_id, Pose pose, int frame) {
    sprite.set_centered(false);
    // Uncentred and shifted by the floor origin, the picture has that point on the sprite's own
    // position.
    sprite.set_offset(-RigArt::FLOOR_ORIGIN);
    sprite.set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    // The texture is one whole picture, so any sheet grid left on the sprite is reset.
    sprite.set_hframes(1);
    sprite.set_vframes(1);
    sprite.set_frame(0);
    sprite.set_texture(texture_for(weapon_id, pose, frame));
    return sprite;
}

std::string PoseBank::weapon_id_for(const PoseBankSoldier& soldier) {
    if (!soldier.campaign_weapon().empty()) return std::string(soldier.campaign_weapon());
    return soldier.use_rifle() ? "enfield" : "lewis";
}

void PoseBank::track_runner(PoseBankSoldier& soldier) {
    Node* node = soldier.soldier_node();
    Node2D* art = soldier.art();
    if (!node || !art || soldiers_.contains(node->get_instance_id())) return;
    auto sprite = std::make_unique<Sprite2D>(std::string(SHARED_SPRITE));
    artwork(*sprite, "enfield", Pose::STAND, 0);
    Sprite2D* shared = art->add_child(std::move(sprite));
    const ObjectId id = node->get_instance_id();
    const ObjectId bank = get_instance_id();
    PoseBankSoldier* s = &soldier;
    // The hook lives in the soldier and can outlast the bank, so it holds the bank's id and gives
    // a default vector once the bank is gone.
    soldier.shared_weapon_anchor = [bank, s](std::string_view kind, int frame) {
        auto* self = ObjectDB::get_as<PoseBank>(bank);
        return self ? self->weapon_anchor(kind, frame, *s) : Vector2();
    };
    Connection exit = node->tree_exiting.connect(this, [this, id] { forget(id); });
    soldiers_[id] = {&soldier, shared->get_instance_id(), exit};
}

void PoseBank::forget(ObjectId soldier) {
    soldiers_.erase(soldier);
}

Vector2 PoseBank::weapon_anchor(std::string_view id, int frame, PoseBankSoldier& soldier) {
    return renderer_for(weapon_id_for(soldier), Pose::STAND, frame)->point_in_art(id);
}

void PoseBank::update_soldiers() {
    for (auto it = soldiers_.begin(); it != soldiers_.end();) {
        // The node's id is checked before the raw soldier pointer is used, and erase hands back
        // the next iterator.
        if (!ObjectDB::get(it->first)) {
            it = soldiers_.erase(it);
            continue;
        }
        PoseBankSoldier& soldier = *it->second.soldier;
        auto* shared = ObjectDB::get_as<Sprite2D>(it->second.sprite);
        // Advanced here so that the early continues below cannot repeat an entry.
        ++it;
        if (!shared) continue;
        RigArt* throw_art = soldier.temporary_throw_art();
        if (soldier.rig_art() || (throw_art && throw_art->is_visible())) {
            shared->hide();
            continue;
        }
        shared->show();
        const std::string weapon = weapon_id_for(soldier);
        Sprite2D* sheet = soldier.sprite();
        const int frame = sheet ? sheet->get_frame() : 0;
        std::shared_ptr<Texture2D> picture;
        if (soldier.downed()) {
            picture = fall_texture_for(weapon, frame);
        } else {
            // Sheets are told apart by texture identity. With no sheet or no texture the soldier
            // stands, at frame 0 if the sheet is missing.
            const Texture2D* shown = sheet ? sheet->get_texture().get() : nullptr;
            bool running = shown && shown == soldier.run_sheet();
            // The armed walking sheet counts as running too.
            if (RigPictures* pictures = RigPictures::of(*this); shown && !running && pictures)
                running = shown == pictures->texture(March::SHEET).get();
            Pose pose = Pose::STAND;
            if (running)
                pose = Pose::RUN;
            else if (shown && shown == soldier.run_fire_sheet())
                pose = Pose::RUN_FIRE;
            picture = texture_for(weapon, pose, frame);
        }
        if (shared->get_texture() != picture) shared->set_texture(picture);
        // Hidden but still read on the next pass, since its texture and frame remain the source of
        // the pose.
        if (sheet) sheet->hide();
    }
}

void PoseBank::_process(double) {
    update_soldiers();
}

}  // namespace qrv::rig
