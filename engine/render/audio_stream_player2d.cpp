#include "engine/render/audio_stream_player2d.h"

#include "engine/audio/audio_server.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv {

AudioStreamPlayer2D::AudioStreamPlayer2D() : AudioStreamPlayer2D("AudioStreamPlayer2D") {}

AudioStreamPlayer2D::AudioStreamPlayer2D(std::string name) : Node2D(std::move(name)) {
    // The signal may free this node; the player copies its handler before calling it.
    player_.on_finished = [this] { finished.emit(); };
}

bool AudioStreamPlayer2D::view_listener(uint64_t view, Vector2& position, float& pan_half_width) {
    const Viewport* v = view ? ObjectDB::get_as<Viewport>(ObjectId{view}) : nullptr;
    if (!v) return false;
    v->get_audio_listener_2d(position, pan_half_width);
    return true;
}

void AudioStreamPlayer2D::_enter_tree() {
    AudioServer* server = AudioServer::of(get_tree());
    if (server && !server->has_listener_provider()) server->set_listener_provider(&view_listener);
    player_.set_server(server);
    const Viewport* view = get_viewport();
    player_.set_listener(view ? view->get_instance_id().id : 0);
    follow_node();
    // Internal, so a game's set_process(false) does not freeze the sound where it was.
    set_process_internal(true);
    player_.set_held(!can_process());
    if (autoplay_) play();
}

void AudioStreamPlayer2D::_exit_tree() {
    set_process_internal(false);
    player_.set_server(nullptr);
}

void AudioStreamPlayer2D::_notification(int what) {
    if (what == NOTIFICATION_PAUSED || what == NOTIFICATION_UNPAUSED) {
        player_.set_held(what == NOTIFICATION_PAUSED);
    }
}

void AudioStreamPlayer2D::_internal_process(double) {
    follow_node();
}

void AudioStreamPlayer2D::play(double from_seconds) {
    // Where the node is now, not where it was at the last frame.
    follow_node();
    player_.play(from_seconds);
}

void AudioStreamPlayer2D::follow_node() {
    const Vector2 at = get_global_position();
    if (at != player_.get_position()) player_.set_position(at);
}

}  // namespace qrv
