#pragma once
// What the mixer needs from an output device. Every level reaching a backend is already final: the mixer
// works out gain (volume, distance, bus) and pan itself each frame, so backends do no 3D maths of their own.
#include <cstdint>

#include "engine/audio/audio_stream.h"

namespace qrv {

struct VoiceMix {
    float gain = 1.0f;   // linear, ≥ 0
    float pitch = 1.0f;  // playback-rate factor, > 0
    float pan = 0.0f;    // −1 left … 1 right
};

class AudioBackend {
  public:
    // 0 is never a valid buffer or voice handle.
    using Handle = uint32_t;

    virtual ~AudioBackend() = default;

    virtual const char* get_name() const = 0;
    // True for an output that plays nothing (no device, tests).
    virtual bool is_silent() const = 0;

    // Uploads a stream's samples; 0 on failure.
    virtual Handle create_buffer(const AudioStream& stream) = 0;
    virtual void destroy_buffer(Handle buffer) = 0;

    // Starts playing a buffer from `offset` seconds; 0 when no voice could be had.
    virtual Handle start_voice(Handle buffer, const VoiceMix& mix, double offset) = 0;
    virtual void set_voice_mix(Handle voice, const VoiceMix& mix) = 0;
    virtual void set_voice_paused(Handle voice, bool paused) = 0;
    virtual void stop_voice(Handle voice) = 0;
    // False once the voice has played to its end (or was stopped, or the device went away).
    virtual bool is_voice_playing(Handle voice) const = 0;
    // Seconds into the buffer.
    virtual double get_voice_position(Handle voice) const = 0;

    // Called once per frame before the mixer polls voices; a simulated output advances its clock here.
    virtual void update(double delta) = 0;
};

}  // namespace qrv
