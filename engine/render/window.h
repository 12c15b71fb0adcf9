#pragma once
// The desktop window and its GLES 3.0 context (SDL2, functions through libepoxy). With the SDL
// "offscreen" video driver the same code gives a real context on a machine with no display.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

struct SDL_Window;

namespace qrv {

class Window {
  public:
    struct Options {
        std::string title = "Quorvel";
        Vector2i size{1280, 720};
        std::optional<Vector2i> position;  // centred when unset
        bool fullscreen = false;
        bool resizable = true;
        bool hidden = false;
        bool vsync = true;
        // Use SDL's offscreen video driver (no display needed) unless a driver is already chosen.
        bool offscreen = false;
    };

    // Null, with the reason in *error, when no window or no GLES 3 context can be made.
    static std::unique_ptr<Window> create(const Options& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void set_title(const std::string& title);
    std::string get_title() const;
    // Window size in the desktop's units (logical pixels on a scaled display).
    Vector2i get_size() const;
    void set_size(Vector2i size);
    Vector2i get_position() const;
    void set_position(Vector2i position);
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    bool is_maximized() const;
    bool is_minimized() const;
    // The part of the window's display not covered by panels and docks.
    Rect2i get_usable_display_bounds() const;
    Rect2i get_display_bounds() const;
    // Buffer pixels, and buffer pixels per window unit (above 1 on high-density displays).
    Vector2i get_drawable_size() const;
    float get_content_scale() const;
    void set_vsync(bool on);
    // The swap interval in force (0 off, 1 on, -1 adaptive), and setting one exactly.
    int32_t get_vsync_mode() const;
    void set_vsync_mode(int32_t mode);
    // GL_RENDERER of the window's context.
    std::string get_adapter_name() const;
    // The refresh rate of the window's display in Hz; 0 when the display does not say.
    int32_t get_refresh_rate() const;

    // Makes this window's context the current one (several windows may live in one process).
    // Set when the window system says the window's picture was lost (uncovered, restored); taking it
    // clears it.
    void mark_exposed() { exposed_ = true; }
    bool take_exposed() { return std::exchange(exposed_, false); }

    void make_current();
    void swap_buffers();
    bool is_offscreen() const { return offscreen_; }
    SDL_Window* sdl_window() const { return window_; }

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool exposed_ = false;
};

}  // namespace qrv
