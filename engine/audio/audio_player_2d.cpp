/*
 * Adds a position, range, fall-off exponent and listener to the base player; an accepted change
 * goes through push_params(), which calls the overridden make_params(), so running plays follow at
 * once.
 */
#include "engine/audio/audio_player_2d.h"

#include <cmath>

namespace qrv {

void AudioPlayer2D::set_position(Vector2 position) {
    if (!position.is_finite()) return;
    position_ = position;
    push_params();
}

void AudioPlayer2D::set_max_distance(float distance) {
    if (!std::isfinite(distance)) return;
    max_distance_ = distance < 1.0f ? 1.0f : distance;
    push_params();
}

void AudioPlayer2D::set_attenuation(float exponent) {
    if (!std::isfinite(exponent)) return;
    attenuation_ = exponent < 0.0f ? 0.0f : exponent;
    push_params();
}

void AudioPlayer2D::set_listener(uint64_t view) {
    if (view == listener_) return;
    listener_ = view;
    push_params();
}

VoiceParams AudioPlayer2D::make_params() const {
    // Starts from the base values, so the player's volume and pitch still apply.
    VoiceParams p = AudioPlayer::make_params();
    p.positional = true;
    p.position = position_;
    p.max_distance = max_distance_;
    p.attenuation = attenuation_;
    p.listener = listener_;
    return p;
}

}  // namespace qrv
