/*
 * Maps the mixer's handles to OpenAL buffers and sources, making its own context current before it
 * touches them. Sources are pooled: start_voice() takes an idle one or generates a new one, and
 * stop_voice() puts it back. A voice that ends by itself keeps its source until stop_voice() is
 * called. Once update() finds the device lost, new voices are refused and existing ones read as
 * ended.
 */
#include "engine/audio/open_al_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// The browser's OpenAL (Emscripten's) has no extension header and no ALC_EXT_disconnect.
#define ALC_CONNECTED 0x313
#endif

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

// OpenAL Soft caps a context at 256 sources by default; stay below so other contexts can still have some.
constexpr size_t MAX_SOURCES = 128;

ALCdevice* as_device(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* as_context(void* p) {
    return static_cast<ALCcontext*>(p);
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string* error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        if (error) *error = "no audio device could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        if (error) *error = "the audio device refused a context";
        alcCloseDevice(device);
        return nullptr;
    }
    // From here the unique_ptr owns device and context, so both are stored in it before anything
    // else can fail.
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
    backend->device_ = device;
    backend->context_ = context;
    if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER)) backend->device_name_ = name;
    backend->make_current();
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListenerf(AL_GAIN, 1.0f);
    if (alGetError() != AL_NO_ERROR) {
        if (error) *error = "the audio device could not be set up";
        return nullptr;  // the destructor closes what was opened
    }
    return backend;
}

// Order matters: sources go before buffers, because OpenAL refuses to delete a buffer still
// attached to a source, and the context is released before it is destroyed and the device closed.
OpenAlBackend::~OpenAlBackend() {
    if (context_) {
        make_current();
        for (auto& [h, source] : voices_)
            alDeleteSources(1, &source);
        for (unsigned source : idle_sources_)
            alDeleteSources(1, &source);
        for (auto& [h, buffer] : buffers_)
            alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(as_context(context_));
    }
    if (device_) alcCloseDevice(as_device(device_));
}

void OpenAlBackend::make_current() const {
    if (alcGetCurrentContext() != as_context(context_)) alcMakeContextCurrent(as_context(context_));
}

AudioBackend::Handle OpenAlBackend::create_buffer(const AudioStream& stream) {
    make_current();
    const auto& samples = stream.get_samples();
    size_t bytes = samples.size() * sizeof(int16_t);
    // alBufferData takes its size as a signed 32-bit value, so larger streams are refused instead
    // of wrapping.
    if (bytes > size_t(INT32_MAX)) return 0;
    // Clears any error left by earlier calls, so the check below reports only this one.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = stream.get_channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, samples.data(), ALsizei(bytes), ALsizei(stream.get_sample_rate()));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    Handle h = next_handle_++;
    buffers_[h] = buffer;
    return h;
}

// Voices using the buffer must be stopped first, as stop_voice() detaches it from their source.
void OpenAlBackend::destroy_buffer(Handle buffer) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return;
    make_current();
    alDeleteBuffers(1, &it->second);
    buffers_.erase(it);
}

// Callers make the context current first. Non-finite values are replaced: pan becomes 0, gain 0
// and pitch 1.
void OpenAlBackend::apply_mix(unsigned source, const VoiceMix& mix) const {
    float pan = std::clamp(std::isfinite(mix.pan) ? mix.pan : 0.0f, -1.0f, 1.0f);
    float gain = std::isfinite(mix.gain) && mix.gain > 0.0f ? mix.gain : 0.0f;
    float pitch = std::isfinite(mix.pitch) && mix.pitch > 0.0f ? mix.pitch : 1.0f;
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    // Keeps the source at distance 1: pan 0.6 gives (0.6, 0, -0.8), pan 0 is straight ahead. The
    // clamp above keeps the square root's argument from going negative.
    alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
}

AudioBackend::Handle OpenAlBackend::start_voice(Handle buffer, const VoiceMix& mix, double offset) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || !connected_) return 0;
    make_current();
    alGetError();
    ALuint source = 0;
    if (!idle_sources_.empty()) {
        source = idle_sources_.back();
        idle_sources_.pop_back();
    } else {
        // With no idle source left, every generated source belongs to a voice, so the voice count
        // is also the source count.
        if (voices_.size() >= MAX_SOURCES) return 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;
        // These settings stay with the source when it is reused, so they are made once. The raised
        // maximum gain lets gains above 1 through, which OpenAL's default limit of 1 would cut
        // off.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_MAX_GAIN, 16.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    alSourcei(source, AL_BUFFER, ALint(it->second));
    apply_mix(source, mix);
    // An offset beyond the buffer's end raises an OpenAL error, which the check below turns into a
    // failed start.
    if (offset > 0.0 && std::isfinite(offset)) alSourcef(source, AL_SEC_OFFSET, float(offset));
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        // The source itself is still usable, so it is detached from the buffer and kept for the
        // next voice.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        idle_sources_.push_back(source);
        return 0;
    }
    Handle h = next_handle_++;
    voices_[h] = source;
    return h;
}

void OpenAlBackend::set_voice_mix(Handle voice, const VoiceMix& mix) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    make_current();
    apply_mix(it->second, mix);
}

void OpenAlBackend::set_voice_paused(Handle voice, bool paused) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    make_current();
    ALint state = AL_STOPPED;
    alGetSourcei(it->second, AL_SOURCE_STATE, &state);
    // The state is checked because alSourcePlay on a playing or stopped source would restart it
    // from the beginning; only a paused one resumes where it was.
    if (paused && state == AL_PLAYING) alSourcePause(it->second);
    if (!paused && state == AL_PAUSED) alSourcePlay(it->second);
}

void OpenAlBackend::stop_voice(Handle voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    make_current();
    alSourceStop(it->second);
    // Detaching the buffer lets destroy_buffer() delete it while the source waits in the pool.
    alSourcei(it->second, AL_BUFFER, 0);
    idle_sources_.push_back(it->second);
    voices_.erase(it);
}

bool OpenAlBackend::is_voice_playing(Handle voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !connected_) return false;
    make_current();
    ALint state = AL_STOPPED;
    alGetSourcei(it->second, AL_SOURCE_STATE, &state);
    // A paused voice counts as playing, so that a pause is not mistaken for the end of the sound.
    return state == AL_PLAYING || state == AL_PAUSED;
}

double OpenAlBackend::get_voice_position(Handle voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0.0;
    make_current();
    ALfloat seconds = 0.0f;
    alGetSourcef(it->second, AL_SEC_OFFSET, &seconds);
    return double(seconds);
}

void OpenAlBackend::update(double) {
    // A device unplugged mid-game stops every source for good; the voices then read as finished.
    if (connected_ && alcIsExtensionPresent(as_device(device_), "ALC_EXT_disconnect")) {
        // Starts at 1 so that a query that writes nothing leaves the device counted as connected.
        // Once connected_ turns false it is never set back, and the query is skipped from then on.
        ALCint connected = 1;
        alcGetIntegerv(as_device(device_), ALC_CONNECTED, 1, &connected);
        connected_ = connected != 0;
    }
}

}  // namespace qrv
