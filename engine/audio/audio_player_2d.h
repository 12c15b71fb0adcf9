#pragma once
// A positional sound player: a point in the 2D world whose sound fades with its distance to the listener,
// as (1 − distance / max_distance)^attenuation, and is silent from max_distance on.
#include <cstdint>

#include "engine/audio/audio_player.h"

namespace qrv {

class AudioPlayer2D : public AudioPlayer {
  public:
    static constexpr float DEFAULT_MAX_DISTANCE = 2000.0f;

    explicit AudioPlayer2D(AudioServer* server = nullptr) : AudioPlayer(server) {}

    // Non-finite positions are ignored.
    void set_position(Vector2 position);
    Vector2 get_position() const { return position_; }
    // At least 1; non-finite values are ignored.
    void set_max_distance(float distance);
    float get_max_distance() const { return max_distance_; }
    // At least 0; non-finite values are ignored.
    void set_attenuation(float exponent);
    float get_attenuation() const { return attenuation_; }
    // The listener that hears it (VoiceParams::listener): 0 for the server's default one.
    void set_listener(uint64_t view);
    uint64_t get_listener() const { return listener_; }

  protected:
    VoiceParams make_params() const override;

  private:
    Vector2 position_;
    float max_distance_ = DEFAULT_MAX_DISTANCE;
    float attenuation_ = 1.0f;
    uint64_t listener_ = 0;
};

}  // namespace qrv
