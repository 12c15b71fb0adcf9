#pragma once
// Feeds a window's SDL events to a tree's Input. SDL reports the pointer in window units, while the
// root view is as large as the drawable buffer (more pixels on a high-density display) and the
// window may be resized, or fitted to the screen, at any moment: the mapping is taken from the
// window afresh before every batch. The root view then undoes its own content scale.
#include <memory>

#include "engine/input/sdl_input.h"

namespace qrv {

class Game;
class Input;
class RenderFrameSource;
class Window;

class WindowInput {
  public:
    // Both must outlive this object.
    WindowInput(Window& window, Input& input);

    // Polls SDL's queue and delivers the events; true when the window was asked to close.
    bool pump();
    // Makes this the frame source's event pump: every frame pumps, and a close request quits the tree.
    // The source shares ownership.
    static void attach(std::shared_ptr<WindowInput> self, RenderFrameSource& source);

    SdlInput& sdl() { return sdl_; }

  private:
    void sync_with_window();

    Window& window_;
    Input& input_;
    SdlInput sdl_;
};

}  // namespace qrv
