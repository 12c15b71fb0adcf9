#pragma once
// The plain (not positional) sound player node: it plays through the game's audio server while it is in
// the tree, stops when it leaves, pauses with the tree when its process mode says so, and emits
// `finished` when its sound has played to the end.
#include <memory>

#include "engine/audio/audio_player.h"
#include "engine/audio/stream_player_controls.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace qrv {

class AudioStreamPlayer : public Node, public StreamPlayerControls<AudioPlayer> {
  public:
    AudioStreamPlayer();
    explicit AudioStreamPlayer(std::string name);
    std::string_view get_class() const override { return "AudioStreamPlayer"; }

    // Outside a tree (or in a game without audio) nothing plays.
    void play(double from_seconds = 0.0) { player_.play(from_seconds); }

    Signal<> finished;

  protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;

  private:
};

}  // namespace qrv
