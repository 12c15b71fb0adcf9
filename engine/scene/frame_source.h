#pragma once
// Where frames come from. The headless source gives a fixed frame time; the renderer gives one that
// polls the window, measures real time and presents after each frame.
#include <optional>

namespace qrv {

class Game;

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // The next frame's delta in seconds, or nothing to stop the loop.
    virtual std::optional<double> begin_frame(Game& game) = 0;
    // After the tree ran the frame (present, frame pacing).
    virtual void end_frame(Game& game) {}
};

}  // namespace qrv
