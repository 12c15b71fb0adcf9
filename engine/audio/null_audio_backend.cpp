/*
 * Simulates playback with arithmetic alone: a buffer is just its length, and a voice is a position
 * that update() moves towards that length. A voice that reaches its end stays in the map, reading
 * as not playing, until stop_voice() erases it.
 */
#include "engine/audio/null_audio_backend.h"

namespace qrv {

AudioBackend::Handle NullAudioBackend::create_buffer(const AudioStream& stream) {
    Handle h = next_handle_++;
    buffers_[h] = stream.get_length();
    return h;
}

void NullAudioBackend::destroy_buffer(Handle buffer) {
    buffers_.erase(buffer);
}

// The length is copied into the voice, so destroying the buffer later does not disturb it.
AudioBackend::Handle NullAudioBackend::start_voice(Handle buffer, const VoiceMix& mix, double offset) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return 0;
    Handle h = next_handle_++;
    Voice& v = voices_[h];
    v.length = it->second;
    // A NaN offset fails the comparison too and starts at 0.
    v.position = offset > 0.0 ? offset : 0.0;
    v.mix = mix;
    return h;
}

void NullAudioBackend::set_voice_mix(Handle voice, const VoiceMix& mix) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.mix = mix;
}

void NullAudioBackend::set_voice_paused(Handle voice, bool paused) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
}

void NullAudioBackend::stop_voice(Handle voice) {
    voices_.erase(voice);
}

bool NullAudioBackend::is_voice_playing(Handle voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.position < it->second.length;
}

double NullAudioBackend::get_voice_position(Handle voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0.0;
    // The stored position may overshoot in the last update, so the reported one is capped at the
    // length.
    return it->second.position < it->second.length ? it->second.position : it->second.length;
}

void NullAudioBackend::update(double delta) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(delta > 0.0)) return;
    // At pitch 2, a delta of 0.5 moves a voice 1.0 second through its buffer.
    for (auto& [h, v] : voices_)
        if (!v.paused) v.position += delta * double(v.mix.pitch);
}

VoiceMix NullAudioBackend::get_voice_mix(Handle voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? VoiceMix{} : it->second.mix;
}

bool NullAudioBackend::is_voice_paused(Handle voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.paused;
}

}  // namespace qrv
