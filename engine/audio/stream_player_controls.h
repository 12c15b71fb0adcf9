#pragma once
// The playback settings every sound player node offers, kept on the player the node owns. The nodes
// differ only in where they sit (plain or on the canvas) and in how they start and follow a voice.
#include <memory>

#include "engine/audio/audio_player.h"

namespace qrv {

template <class Player>
class StreamPlayerControls {
  public:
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

    void stop() { player_.stop(); }
    bool is_playing() const { return player_.is_playing(); }
    double get_playback_position() const { return player_.get_playback_position(); }
    void set_stream_paused(bool paused) { player_.set_stream_paused(paused); }
    bool get_stream_paused() const { return player_.get_stream_paused(); }

  protected:
    Player player_;
    bool autoplay_ = false;
};

}  // namespace qrv
