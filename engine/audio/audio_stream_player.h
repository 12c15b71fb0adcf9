#pragma once
// The plain (not positional) sound player node: it plays through the game's audio server while it is in
// the tree, stops when it leaves, pauses with the tree when its process mode says so, and emits
// `finished` when its sound has played to the end.
#include <memory>

#include "engine/audio/audio_player.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace qrv {

class AudioStreamPlayer : public Node {
  public:
    AudioStreamPlayer();
    explicit AudioStreamPlayer(std::string name);
    std::string_view get_class() const override { return "AudioStreamPlayer"; }

    void set_stream(std::shared_ptr<const AudioStream> stream) { player_.set_stream(std::move(stream)); }
    const std::shared_ptr<const AudioStream>& get_stream() const { return player_.get_stream(); }
    void set_volume_db(float db) { player_.set_volume_db(db); }
    float get_volume_db() const { return player_.get_volume_db(); }
    void set_pitch_scale(float pitch) { player_.set_pitch_scale(pitch); }
    float get_pitch_scale() const { return player_.get_pitch_scale(); }
    void set_max_polyphony(int count) { player_.set_max_polyphony(count); }
    int get_max_polyphony() const { return player_.get_max_polyphony(); }
    // Plays as soon as it enters a tree.
    void set_autoplay(bool on) { autoplay_ = on; }
    bool is_autoplay_enabled() const { return autoplay_; }

    // Outside a tree (or in a game without audio) nothing plays.
    void play(double from_seconds = 0.0) { player_.play(from_seconds); }
    void stop() { player_.stop(); }
    bool is_playing() const { return player_.is_playing(); }
    double get_playback_position() const { return player_.get_playback_position(); }
    void set_stream_paused(bool paused) { player_.set_stream_paused(paused); }
    bool get_stream_paused() const { return player_.get_stream_paused(); }

    Signal<> finished;

  protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;

  private:
    AudioPlayer player_;
    bool autoplay_ = false;
};

}  // namespace qrv
