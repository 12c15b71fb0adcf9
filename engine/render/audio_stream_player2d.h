#pragma once
// The positional sound player node: a point of the 2D world whose sound fades with its distance to the
// listener of the view it sits in (that view's current camera), as (1 − distance / max_distance)^attenuation
// and silent from max_distance on. Its position follows the node every frame. Like the plain player it
// plays only inside a tree of a game with audio, stops when it leaves, holds with the tree's pause when its
// process mode says so, and emits `finished` when its sound has played to the end.
// It lives beside the canvas nodes because it is one; the mixer itself knows nothing of views.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_player_2d.h"
#include "engine/audio/stream_player_controls.h"
#include "engine/core/signal.h"
#include "engine/render/node2d.h"

namespace qrv {

class AudioStreamPlayer2D : public Node2D, public StreamPlayerControls<AudioPlayer2D> {
  public:
    AudioStreamPlayer2D();
    explicit AudioStreamPlayer2D(std::string name);
    std::string_view get_class() const override { return "AudioStreamPlayer2D"; }

    // At least 1 world unit; non-finite values are ignored.
    void set_max_distance(float distance) { player_.set_max_distance(distance); }
    float get_max_distance() const { return player_.get_max_distance(); }
    // At least 0; non-finite values are ignored.
    void set_attenuation(float exponent) { player_.set_attenuation(exponent); }
    float get_attenuation() const { return player_.get_attenuation(); }

    // Outside a tree (or in a game without audio) nothing plays.
    void play(double from_seconds = 0.0);

    // The renderer's answer to the mixer's question "where does this view hear from" (the view's id,
    // see VoiceParams::listener): false for 0 and for a view that no longer exists.
    static bool view_listener(uint64_t view, Vector2& position, float& pan_half_width);

    Signal<> finished;

  protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;
    void _internal_process(double delta) override;

  private:
    void follow_node();
};

}  // namespace qrv
