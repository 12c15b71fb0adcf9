/*
 * Lays out a standing crowd of sprites and animates it from a single clock. Each placed sprite is
 * remembered by object id, and every frame change hands out textures from one shared set, shifted
 * by the sprite's place in the list so that neighbours are out of phase. The pictures load once,
 * on entering the tree or at the first placement, whichever comes first.
 */
#include "game/trials/spectators.h"

#include <cmath>

#include "engine/render/sprite2d.h"
#include "game/rig/pose_bank.h"

namespace qrv::trials {

Spectators::Spectators() {
    set_name("Spectators");
    set_y_sort_enabled(true);
}

void Spectators::_enter_tree() {
    load_pictures();
    set_process(true);
}

void Spectators::load_pictures() {
    if (loaded_) return;
    loaded_ = true;
    bank_ = add_child(std::make_unique<rig::PoseBank>("SpectatorPoses"));
    for (int frame = 0; frame < IDLE_FRAMES; ++frame)
        idle_[size_t(frame)] = bank_->texture_for(WEAPON, rig::PoseBank::Pose::STAND, frame);
}

Sprite2D* Spectators::spectator(size_t i) const {
    return i < sprites_.size() ? ObjectDB::get_as<Sprite2D>(sprites_[i]) : nullptr;
}

void Spectators::place(Vector2 at, float side) {
    load_pictures();
    auto* sprite = add_child(std::make_unique<Sprite2D>());
    sprite->set_name("Spectator" + std::to_string(sprites_.size()));
    sprite->set_position(at);
    // A negative horizontal scale mirrors the picture to face the other way.
    sprite->set_scale({SCALE * (side < 0.0f ? -1.0f : 1.0f), SCALE});
    sprite->set_modulate(Color::html(TINT));
    bank_->artwork(*sprite, WEAPON, rig::PoseBank::Pose::STAND, int(sprites_.size() % IDLE_FRAMES));
    sprites_.push_back(sprite->get_instance_id());
}

void Spectators::step(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) return;
    timer_ -= delta;
    if (timer_ > 0.0) return;
    // As many frames as the clock went past, at once, so a long stall is not replayed frame by frame.
    const double behind = std::floor(-timer_ / FRAME_SECONDS) + 1.0;
    // With the timer at 0.3, a delta of 1.0 leaves -0.7; behind is floor(2.33) + 1 = 3, and the
    // timer returns to 0.2.
    timer_ += behind * FRAME_SECONDS;
    // The remainder is taken before the cast, so a huge count of missed frames still fits an int.
    idle_frame_ = int((double(idle_frame_) + std::fmod(behind, double(IDLE_FRAMES))) ) % IDLE_FRAMES;
    for (size_t i = 0; i < sprites_.size(); ++i)
        if (Sprite2D* s = spectator(i)) s->set_texture(idle_[(size_t(idle_frame_) + i) % IDLE_FRAMES]);
}

void Spectators::_process(double delta) {
    step(delta);
}

}  // namespace qrv::trials
