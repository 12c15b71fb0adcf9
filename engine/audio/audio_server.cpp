/*
 * Mixes voices for an AudioBackend: each voice keeps its requested parameters, and the gain and
 * pan worked out from them, the listeners and the master level go to the backend. play() finds or
 * uploads a buffer and starts a voice. update(), run on each idle frame once attach_to() has
 * connected it, asks for listeners, collects ended voices, refreshes mixes, frees unused buffers
 * and then delivers end notices. Ended and stolen voices both leave through the notice queue, so
 * finished callbacks run from update() and not from the call that caused them.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio_math.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/open_al_backend.h"
#include "engine/core/log.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"

namespace qrv {

namespace {
// A level above +24 dB is a mistake; the output would clip long before.
constexpr float MAX_GAIN = 16.0f;
}  // namespace

// Falls back to the null backend when no device opens, so the caller gets a server either way.
std::unique_ptr<AudioServer> AudioServer::create() {
    std::string error;
    if (auto device = OpenAlBackend::open(&error)) return std::make_unique<AudioServer>(std::move(device));
    log_warning("Audio: %s; sound stays silent", error.c_str());
    return std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>());
}

AudioServer* AudioServer::of(const SceneTree* tree) {
    if (!tree || !tree->game()) return nullptr;
    return tree->game()->service<AudioServer>();
}

void AudioServer::attach_to(SceneTree& tree) {
    // The connection holds only a weak handle, so a tree that outlives the server skips the
    // update.
    std::weak_ptr<AudioServer* const> self = handle_;
    SceneTree* t = &tree;
    tree.idle_frame.connect([self, t] {
        auto server = self.lock();
        if (!server) return;
        // Takes the time scale out of the delta: 0.008 at scale 0.5 becomes 0.016. At scale 0 the
        // update still runs with a delta of 0, so ended voices are collected even then.
        double scale = t->get_time_scale();
        (*server)->update(scale > 0.0 ? t->get_process_delta_time() / scale : 0.0);
    });
}

AudioServer::AudioServer(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()),
      handle_(std::make_shared<AudioServer* const>(this)) {}

AudioServer::~AudioServer() {
    handle_.reset();  // players see the server gone before its voices are
    // Voices stop before the buffers they play are destroyed, and their finished callbacks are
    // dropped without running.
    for (auto& [id, v] : voices_)
        if (v.handle) backend_->stop_voice(v.handle);
    voices_.clear();
    for (auto& [key, b] : buffers_)
        backend_->destroy_buffer(b.handle);
}

bool AudioServer::set_bus_volume_linear(int bus, float linear) {
    if (bus != MASTER_BUS || std::isnan(linear) || std::isinf(linear)) return false;
    master_linear_ = linear > 0.0f ? linear : 0.0f;
    refresh_all_mixes();
    return true;
}

float AudioServer::get_bus_volume_linear(int bus) const {
    return bus == MASTER_BUS ? master_linear_ : 0.0f;
}

bool AudioServer::set_bus_volume_db(int bus, float db) {
    // Negative infinity passes and becomes a linear level of 0; positive infinity would become an
    // infinite one.
    if (std::isnan(db) || db == std::numeric_limits<float>::infinity()) return false;
    return set_bus_volume_linear(bus, db_to_linear(db));
}

float AudioServer::get_bus_volume_db(int bus) const {
    return linear_to_db(get_bus_volume_linear(bus));
}

bool AudioServer::set_bus_mute(int bus, bool mute) {
    if (bus != MASTER_BUS) return false;
    master_mute_ = mute;
    refresh_all_mixes();
    return true;
}

bool AudioServer::is_bus_mute(int bus) const {
    return bus == MASTER_BUS && master_mute_;
}

void AudioServer::set_listener_2d(Vector2 position, float pan_half_width) {
    if (position.is_finite()) default_listener_.position = position;
    default_listener_.pan_half_width =
        std::isfinite(pan_half_width) && pan_half_width > 0.0f ? pan_half_width : 0.0f;
    refresh_all_mixes();
}

void AudioServer::set_listener_provider(ListenerProvider provider) {
    listener_provider_ = std::move(provider);
    // Listeners learned from the old provider must not seed the new one's answers.
    view_listeners_.clear();
    refresh_listeners();
    refresh_all_mixes();
}

const AudioServer::Listener& AudioServer::listener_for(uint64_t view) const {
    if (view == 0) return default_listener_;
    auto it = view_listeners_.find(view);
    return it == view_listeners_.end() ? default_listener_ : it->second;
}

bool AudioServer::ask_listener(uint64_t view, Listener& out) const {
    if (!listener_provider_) return false;
    // Works on copies, so a provider that returns false leaves `out` as it was.
    Vector2 position = out.position;
    float half_width = out.pan_half_width;
    if (!listener_provider_(view, position, half_width)) return false;
    // A broken answer keeps what was known rather than poisoning every gain.
    if (position.is_finite()) out.position = position;
    out.pan_half_width = std::isfinite(half_width) && half_width > 0.0f ? half_width : 0.0f;
    return true;
}

// Lets a voice's first mix use its own view's listener instead of waiting for the next update(). A
// view the provider refuses is not stored, so it hears through the default listener and is asked
// about again later.
void AudioServer::learn_listener(uint64_t view) {
    if (view == 0 || view_listeners_.count(view)) return;
    Listener l = default_listener_;
    if (ask_listener(view, l)) view_listeners_.emplace(view, l);
}

void AudioServer::refresh_listeners() {
    if (!listener_provider_) {
        view_listeners_.clear();
        return;
    }
    // Asked first, since views not yet known start from the default listener.
    ask_listener(0, default_listener_);
    // Only the views some voice still names are asked again.
    std::unordered_map<uint64_t, Listener> next;
    for (const auto& [id, v] : voices_) {
        const uint64_t view = v.params.listener;
        if (view == 0 || next.count(view)) continue;
        auto known = view_listeners_.find(view);
        // The last known listener seeds the question, so a non-finite position in the answer keeps
        // the view's previous one.
        Listener l = known != view_listeners_.end() ? known->second : default_listener_;
        if (ask_listener(view, l)) next.emplace(view, l);
    }
    view_listeners_ = std::move(next);
}

void AudioServer::set_voice_limit(int limit) {
    voice_limit_ = std::max(1, limit);
    while (int(voices_.size()) > voice_limit_)
        steal_voice();
}

VoiceParams AudioServer::sanitized(const VoiceParams& params) {
    VoiceParams p = params;
    // Only the pitch is cleaned here; odd volumes, positions and distances are dealt with when
    // gain and pan are computed.
    p.pitch_scale = std::isfinite(p.pitch_scale) ? std::clamp(p.pitch_scale, MIN_PITCH, MAX_PITCH) : 1.0f;
    return p;
}

float AudioServer::compute_gain(const VoiceParams& params) const {
    if (master_mute_) return 0.0f;
    float gain = db_to_linear(params.volume_db);
    if (params.positional) {
        const Vector2 listener = listener_for(params.listener).position;
        float distance = params.position.is_finite() ? params.position.distance_to(listener)
                                                     : std::numeric_limits<float>::infinity();
        gain *= attenuation_2d(distance, params.max_distance, params.attenuation);
    }
    gain *= master_linear_;
    // The negated test also silences NaN, which an infinite volume times a zero fall-off gives.
    if (!(gain > 0.0f)) return 0.0f;
    return std::min(gain, MAX_GAIN);
}

float AudioServer::compute_pan(const VoiceParams& params) const {
    const Listener& listener = listener_for(params.listener);
    if (!params.positional || listener.pan_half_width <= 0.0f || !params.position.is_finite()) return 0.0f;
    // With the listener at x = 100 and a half-width of 400, a voice at x = 300 pans to 0.5, and
    // from x = 500 on it stays at 1.
    return std::clamp((params.position.x - listener.position.x) / listener.pan_half_width, -1.0f, 1.0f);
}

VoiceMix AudioServer::mix_for(const VoiceParams& params) const {
    return {compute_gain(params), params.pitch_scale, compute_pan(params)};
}

// Plays of the same stream share one buffer, keyed by the stream's address. A failed upload is not
// remembered, so the next play tries again.
AudioBackend::Handle AudioServer::buffer_for(const std::shared_ptr<const AudioStream>& stream) {
    auto it = buffers_.find(stream.get());
    if (it != buffers_.end()) {
        if (it->second.stream.lock() == stream) return it->second.handle;
        // A freed stream's address came back for a new one.
        backend_->destroy_buffer(it->second.handle);
        buffers_.erase(it);
    }
    AudioBackend::Handle handle = backend_->create_buffer(*stream);
    if (handle) buffers_[stream.get()] = {stream, handle};
    return handle;
}

void AudioServer::release_unused_buffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        // A voice holds its stream strongly, so an expired stream has no voice left in voices_
        // that needs the buffer.
        if (it->second.stream.expired()) {
            backend_->destroy_buffer(it->second.handle);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

// Ends the voice with the lowest gain; the strict comparison keeps the first one met on a tie. Its
// callback is queued rather than called, as it could change voices_ while play() or
// set_voice_limit() is still at work.
void AudioServer::steal_voice() {
    auto victim = voices_.end();
    for (auto it = voices_.begin(); it != voices_.end(); ++it)
        if (victim == voices_.end() || it->second.mix.gain < victim->second.mix.gain) victim = it;
    if (victim == voices_.end()) return;
    if (victim->second.handle) backend_->stop_voice(victim->second.handle);
    notices_.emplace_back(victim->first, std::move(victim->second.on_finished));
    voices_.erase(victim);
}

VoiceId AudioServer::play(std::shared_ptr<const AudioStream> stream, const VoiceParams& params,
                          std::function<void()> on_finished, double from_seconds) {
    if (!stream) return 0;
    // Room is made before the new voice is added, so the newcomer is never the victim, even when
    // it is the quietest.
    while (int(voices_.size()) >= voice_limit_)
        steal_voice();
    Voice v;
    v.params = sanitized(params);
    // Must come before mix_for(), which would otherwise place a new view's voice against the
    // default listener.
    if (v.params.positional) learn_listener(v.params.listener);
    v.mix = mix_for(v.params);
    v.on_finished = std::move(on_finished);
    AudioBackend::Handle buffer = buffer_for(stream);
    double offset = std::isfinite(from_seconds) ? std::clamp(from_seconds, 0.0, stream->get_length()) : 0.0;
    // Without a buffer or a backend voice the handle stays 0, yet the caller still gets an id; the
    // next update() collects the voice and delivers its end notice as usual.
    if (buffer) v.handle = backend_->start_voice(buffer, v.mix, offset);
    v.stream = std::move(stream);
    VoiceId id = next_voice_++;
    voices_.emplace(id, std::move(v));
    return id;
}

void AudioServer::set_voice_params(VoiceId voice, const VoiceParams& params) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.params = sanitized(params);
    if (it->second.params.positional) learn_listener(it->second.params.listener);
    it->second.mix = mix_for(it->second.params);
    if (it->second.handle) backend_->set_voice_mix(it->second.handle, it->second.mix);
}

void AudioServer::set_voice_paused(VoiceId voice, bool paused) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.paused == paused) return;
    it->second.paused = paused;
    if (it->second.handle) backend_->set_voice_paused(it->second.handle, paused);
}

void AudioServer::stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) {
        if (it->second.handle) backend_->stop_voice(it->second.handle);
        voices_.erase(it);
        return;
    }
    // A voice that has ended or been stolen may still have a notice waiting, and stopping it must
    // silence that too. The entry is only emptied, not erased, because update() may be walking the
    // list by index.
    for (auto& [id, fn] : notices_)
        if (id == voice) fn = nullptr;
}

bool AudioServer::is_voice_playing(VoiceId voice) const {
    return voices_.count(voice) != 0;
}

double AudioServer::get_voice_position(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.handle) return 0.0;
    return backend_->get_voice_position(it->second.handle);
}

float AudioServer::get_voice_gain(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.mix.gain;
}

float AudioServer::get_voice_pan(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.mix.pan;
}

void AudioServer::refresh_all_mixes() {
    for (auto& [id, v] : voices_) {
        VoiceMix mix = mix_for(v.params);
        // Spares the backend a call for each unchanged voice, as this runs every frame.
        if (mix.gain == v.mix.gain && mix.pan == v.mix.pan && mix.pitch == v.mix.pitch) continue;
        v.mix = mix;
        if (v.handle) backend_->set_voice_mix(v.handle, v.mix);
    }
}

void AudioServer::update(double delta) {
    if (delivering_) return;  // called from a notice: the outer update finishes the frame
    refresh_listeners();
    backend_->update(delta);
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.handle && backend_->is_voice_playing(v.handle)) {
            ++it;
            continue;
        }
        if (v.handle) backend_->stop_voice(v.handle);
        notices_.emplace_back(it->first, std::move(v.on_finished));
        it = voices_.erase(it);
    }
    // Applies the listeners fetched above to the voices that remain.
    refresh_all_mixes();
    // Follows the collection, since an erased voice may have held the last reference to its
    // stream.
    release_unused_buffers();
    // Last, as a notice may start or stop voices, or free the player that asked for it. Notices added
    // meanwhile (voices stolen by those starts) wait for the next frame.
    delivering_ = true;
    // If three notices wait and a callback adds a fourth, three run now and the fourth is left at
    // the front after the erase.
    size_t count = notices_.size();
    for (size_t i = 0; i < count; ++i) {
        // Moved out before the call because a callback that starts a sound can grow notices_ and
        // relocate its elements.
        std::function<void()> fn = std::move(notices_[i].second);
        notices_[i].second = nullptr;
        if (fn) fn();
    }
    notices_.erase(notices_.begin(), notices_.begin() + std::ptrdiff_t(count));
    delivering_ = false;
}

}  // namespace qrv
