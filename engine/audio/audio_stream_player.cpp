/*
 * Ties a sound's life to its node: entering the tree connects player_ to the audio server, leaving
 * disconnects it, and pause notifications hold or release it.
 */
#include "engine/audio/audio_stream_player.h"

#include "engine/scene/scene_tree.h"

namespace qrv {

AudioStreamPlayer::AudioStreamPlayer() : AudioStreamPlayer("AudioStreamPlayer") {}

AudioStreamPlayer::AudioStreamPlayer(std::string name) : Node(std::move(name)) {
    // The signal may free this node; emit copies what it needs first.
    player_.on_finished = [this] { finished.emit(); };
}

void AudioStreamPlayer::_enter_tree() {
    player_.set_server(AudioServer::of(get_tree()));
    // Set before autoplay, so play() already knows whether the node may process.
    player_.set_held(!can_process());
    if (autoplay_) player_.play();
}

void AudioStreamPlayer::_exit_tree() {
    player_.set_server(nullptr);
}

void AudioStreamPlayer::_notification(int what) {
    if (what == NOTIFICATION_PAUSED || what == NOTIFICATION_UNPAUSED) {
        player_.set_held(what == NOTIFICATION_PAUSED);
    }
}

}  // namespace qrv
