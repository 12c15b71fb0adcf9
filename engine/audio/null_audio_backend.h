#pragma once
// The silent output: used when there is no audio device and in tests. It keeps every voice's play position on
// a clock advanced by update(), so a voice ends after exactly its length divided by its pitch, and it lets
// tests read the levels the mixer handed over.
#include <unordered_map>

#include "engine/audio/audio_backend.h"

namespace qrv {

class NullAudioBackend : public AudioBackend {
  public:
    const char* get_name() const override { return "null"; }
    bool is_silent() const override { return true; }

    Handle create_buffer(const AudioStream& stream) override;
    void destroy_buffer(Handle buffer) override;
    Handle start_voice(Handle buffer, const VoiceMix& mix, double offset) override;
    void set_voice_mix(Handle voice, const VoiceMix& mix) override;
    void set_voice_paused(Handle voice, bool paused) override;
    void stop_voice(Handle voice) override;
    bool is_voice_playing(Handle voice) const override;
    double get_voice_position(Handle voice) const override;
    void update(double delta) override;

    // For tests: the last mix a live voice was given (default mix for an unknown one), live counts.
    VoiceMix get_voice_mix(Handle voice) const;
    bool is_voice_paused(Handle voice) const;
    int get_buffer_count() const { return int(buffers_.size()); }
    int get_voice_count() const { return int(voices_.size()); }

  private:
    struct Voice {
        double length = 0.0;    // seconds at pitch 1
        double position = 0.0;  // seconds into the buffer
        VoiceMix mix;
        bool paused = false;
    };

    std::unordered_map<Handle, double> buffers_;  // handle → length in seconds
    std::unordered_map<Handle, Voice> voices_;
    Handle next_handle_ = 1;
};

}  // namespace qrv
