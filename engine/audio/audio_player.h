#pragma once
// A plain (not positional) sound player: one stream, a volume in dB, a pitch, and room for a number of
// overlapping plays of it. The scene's player nodes wrap one of these.
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_server.h"

namespace qrv {

class AudioPlayer {
  public:
    // Without a server the player stays silent and never reports an end.
    explicit AudioPlayer(AudioServer* server = nullptr);
    virtual ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Changing the server stops what plays.
    void set_server(AudioServer* server);
    AudioServer* get_server() const;

    void set_stream(std::shared_ptr<const AudioStream> stream);
    const std::shared_ptr<const AudioStream>& get_stream() const { return stream_; }
    void set_volume_db(float db);
    float get_volume_db() const { return volume_db_; }
    // Clamped to the mixer's pitch range; non-finite values are ignored.
    void set_pitch_scale(float pitch);
    float get_pitch_scale() const { return pitch_scale_; }
    // How many plays may overlap (at least 1); a play past that cuts the oldest one short.
    void set_max_polyphony(int count);
    int get_max_polyphony() const { return max_polyphony_; }

    // Starts the stream from `from_seconds` (does nothing without a stream or a server).
    void play(double from_seconds = 0.0);
    // Ends every play at once; no finished notice follows.
    void stop();
    bool is_playing() const { return !voices_.empty(); }
    int get_playing_count() const { return int(voices_.size()); }
    // Seconds into the newest play, 0 when nothing plays.
    double get_playback_position() const;
    void set_stream_paused(bool paused);
    bool get_stream_paused() const { return paused_; }
    // Held by the tree's pause, apart from the caller's own pause: the sound goes on only when neither
    // holds it. The player nodes set it from their process mode.
    void set_held(bool held);
    bool is_held() const { return held_; }

    // Runs when the player's last play has ended by itself (or was taken for a newer sound by the voice
    // limit). It may free the player.
    std::function<void()> on_finished;

  protected:
    virtual VoiceParams make_params() const;
    // Hands the current parameters to every play in progress.
    void push_params();

  private:
    void voice_ended(VoiceId voice);

    std::weak_ptr<AudioServer* const> server_;
    std::shared_ptr<const AudioStream> stream_;
    float volume_db_ = 0.0f;
    float pitch_scale_ = 1.0f;
    int max_polyphony_ = 1;
    void apply_pause();

    bool paused_ = false;
    bool held_ = false;
    std::vector<VoiceId> voices_;  // oldest first
};

}  // namespace qrv
