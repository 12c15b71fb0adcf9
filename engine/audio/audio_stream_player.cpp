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
    tree_paused_ = !can_process();
    apply_pause();
    if (autoplay_) player_.play();
}

void AudioStreamPlayer::_exit_tree() {
    player_.set_server(nullptr);
}

void AudioStreamPlayer::_notification(int what) {
    if (what == NOTIFICATION_PAUSED || what == NOTIFICATION_UNPAUSED) {
        tree_paused_ = what == NOTIFICATION_PAUSED;
        apply_pause();
    }
}

void AudioStreamPlayer::set_stream_paused(bool paused) {
    user_paused_ = paused;
    apply_pause();
}

void AudioStreamPlayer::apply_pause() {
    player_.set_stream_paused(user_paused_ || tree_paused_);
}

}  // namespace qrv
