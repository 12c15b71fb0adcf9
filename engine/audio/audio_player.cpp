/*
 * Keeps the ids of the plays it started on a shared AudioServer and passes volume, pitch and pause
 * changes on to them. play() appends an id, while stop(), the polyphony limit and the server's end
 * notice remove ids, so the list stays in order of age. The server is reached through a weak
 * handle locked at each use, so a player may outlive it and its calls then find no server.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>
#include <cmath>

namespace qrv {

AudioPlayer::AudioPlayer(AudioServer* server) {
    if (server) server_ = server->get_handle();
}

AudioPlayer::~AudioPlayer() {
    stop();
}

AudioServer* AudioPlayer::get_server() const {
    auto handle = server_.lock();
    return handle ? *handle : nullptr;
}

void AudioPlayer::set_server(AudioServer* server) {
    // Comes first, while server_ still names the old server: the ids belong to that one and mean
    // nothing to another.
    stop();
    server_ = server ? server->get_handle() : std::weak_ptr<AudioServer* const>();
}

void AudioPlayer::set_stream(std::shared_ptr<const AudioStream> stream) {
    stop();
    stream_ = std::move(stream);
}

void AudioPlayer::set_volume_db(float db) {
    if (std::isnan(db)) return;
    volume_db_ = db;
    push_params();
}

void AudioPlayer::set_pitch_scale(float pitch) {
    if (!std::isfinite(pitch)) return;
    pitch_scale_ = std::clamp(pitch, AudioServer::MIN_PITCH, AudioServer::MAX_PITCH);
    push_params();
}

void AudioPlayer::set_max_polyphony(int count) {
    max_polyphony_ = std::max(1, count);
    AudioServer* server = get_server();
    while (int(voices_.size()) > max_polyphony_) {
        if (server) server->stop(voices_.front());
        voices_.erase(voices_.begin());
    }
}

VoiceParams AudioPlayer::make_params() const {
    VoiceParams p;
    p.volume_db = volume_db_;
    p.pitch_scale = pitch_scale_;
    return p;
}

void AudioPlayer::push_params() {
    AudioServer* server = get_server();
    if (!server || voices_.empty()) return;
    VoiceParams p = make_params();
    for (VoiceId v : voices_)
        server->set_voice_params(v, p);
}

void AudioPlayer::play(double from_seconds) {
    AudioServer* server = get_server();
    if (!server || !stream_) return;
    // Room is made before the start: with a limit of 1, a second play stops the first, whose end
    // notice never comes because the server's stop() drops it.
    while (int(voices_.size()) >= max_polyphony_) {
        server->stop(voices_.front());
        voices_.erase(voices_.begin());
    }
    // The id is only known after play() returns, so the notice looks it up through a shared slot.
    auto slot = std::make_shared<VoiceId>(0);
    VoiceId id = server->play(
        stream_, make_params(), [this, slot] { voice_ended(*slot); }, from_seconds);
    if (!id) return;
    *slot = id;
    voices_.push_back(id);
    // A play begun during a pause is held at once and waits until both flags are clear.
    if (paused_ || held_) server->set_voice_paused(id, true);
}

void AudioPlayer::stop() {
    AudioServer* server = get_server();
    std::vector<VoiceId> voices = std::move(voices_);
    voices_.clear();
    if (server)
        for (VoiceId v : voices)
            server->stop(v);
}

double AudioPlayer::get_playback_position() const {
    AudioServer* server = get_server();
    if (!server || voices_.empty()) return 0.0;
    return server->get_voice_position(voices_.back());
}

void AudioPlayer::set_stream_paused(bool paused) {
    paused_ = paused;
    apply_pause();
}

void AudioPlayer::set_held(bool held) {
    held_ = held;
    apply_pause();
}

void AudioPlayer::apply_pause() {
    if (AudioServer* server = get_server())
        for (VoiceId v : voices_)
            server->set_voice_paused(v, paused_ || held_);
}

void AudioPlayer::voice_ended(VoiceId voice) {
    auto it = std::find(voices_.begin(), voices_.end(), voice);
    if (it == voices_.end()) return;
    voices_.erase(it);
    // Overlapping plays report once: with two running, the first end only shortens the list and
    // the second calls the handler.
    if (voices_.empty() && on_finished) {
        // Copied: the handler may free this player, and with it the member.
        auto handler = on_finished;
        handler();
    }
}

}  // namespace qrv
