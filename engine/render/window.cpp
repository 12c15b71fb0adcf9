/*
 * Opens an SDL window with a GL context of at least version 3.0 and answers size, display and sync
 * queries about it. create() is the one way in: it starts SDL video, sets the context attributes,
 * makes the window, then the context, and hands the object over only when every step has worked.
 * The destructor takes this down in reverse, and the failure paths after the window exists rely on
 * it. Size and display queries go straight to SDL, while the swap interval and adapter name depend
 * on which GL context is current.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qrv {

namespace {

// Callers may pass null when they don't want the reason, so the pointer is tested here once for
// all failure paths.
void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Keeps the libraries the first context brought in (the EGL and GL driver stack) loaded for the
// process's life. SDL unloads them with the last window; a driver reloaded later gains nothing, and
// one unloaded at exit leaves its start-up allocations unaccounted for in leak checks.
void pin_driver_libraries() {
#if !defined(__EMSCRIPTEN__)  // a browser has no driver libraries to keep
    // Pinning happens once per process, so only libraries loaded by the first successful context
    // are covered.
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program is listed with an empty name, and there is nothing to pin for it.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            // A non-zero result would end the walk at this library.
            return 0;
        },
        &names);
    // RTLD_NOLOAD touches only what is already in memory and RTLD_NODELETE marks it to stay there,
    // so the returned handle can be dropped. Every listed library is pinned, not just the
    // driver's.
    for (const std::string& n : names)
        dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

std::unique_ptr<Window> Window::create(const Options& o, std::string* error) {
    // SDL picks its driver when video starts, so the hint has to come before the init and is
    // pointless once video is running. A driver named in the environment takes precedence over it.
    if (o.offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        set_error(error, std::string("SDL video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    // The flag records the driver actually running, which can differ from the one asked for in the
    // options.
    const char* driver = SDL_GetCurrentVideoDriver();
    w->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;

    // GL attributes are global to SDL and would carry over from an earlier window. They must be
    // set before SDL_CreateWindow, which may already choose the pixel format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int x = o.position ? o.position->x : int(SDL_WINDOWPOS_CENTERED);
    const int y = o.position ? o.position->y : int(SDL_WINDOWPOS_CENTERED);
    // Each side is held to 1..16384, so a request of 0 x 20000 opens as 1 x 16384.
    const Vector2i size{std::clamp(o.size.x, 1, 16384), std::clamp(o.size.y, 1, 16384)};
    w->window_ = SDL_CreateWindow(o.title.c_str(), x, y, size.x, size.y, flags);
    if (!w->window_) {
        set_error(error, std::string("SDL window: ") + SDL_GetError());
        // The destructor leaves video alone when window_ is null, so the init above is balanced
        // here by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        set_error(error, std::string("GL context: ") + SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    // The version query, the swap interval and later GL calls all act on the current context.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    pin_driver_libraries();
    // Desktop GL with the ES 3 compatibility profile also runs GLSL ES 3.00; anything older cannot.
    if (epoxy_gl_version() < 30) {
        // epoxy reports ten times the major version plus the minor, so 2.1 reads as 21 and is
        // turned down. The destructor then frees context and window.
        set_error(error, "GL context below version 3.0");
        return nullptr;
    }
    w->set_vsync(o.vsync);
    return w;
}

// The context goes before the window it was made for. SDL counts subsystem inits, so video stays
// up while another window still holds one.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

std::string Window::get_title() const {
    const char* t = SDL_GetWindowTitle(window_);
    return t ? t : "";
}

Vector2i Window::get_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Window::set_size(Vector2i size) {
    SDL_SetWindowSize(window_, std::clamp(size.x, 1, 16384), std::clamp(size.y, 1, 16384));
}

Vector2i Window::get_position() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return {x, y};
}

void Window::set_position(Vector2i position) {
    SDL_SetWindowPosition(window_, position.x, position.y);
}

void Window::set_fullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::is_fullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool Window::is_maximized() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool Window::is_minimized() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

Rect2i Window::get_usable_display_bounds() const {
    SDL_Rect r{0, 0, 0, 0};
    // A failed lookup gives a negative index, which becomes display 0.
    int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) return get_display_bounds();
    return {r.x, r.y, r.w, r.h};
}

Rect2i Window::get_display_bounds() const {
    SDL_Rect r{0, 0, 0, 0};
    int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // The last resort is a rectangle at the origin with the window's own size, which also serves
    // get_usable_display_bounds() when both of its queries fail.
    if (SDL_GetDisplayBounds(display, &r) != 0) return {{0, 0}, get_size()};
    return {r.x, r.y, r.w, r.h};
}

Vector2i Window::get_drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

float Window::get_content_scale() const {
    Vector2i logical = get_size(), drawable = get_drawable_size();
    // Guards the division and gives a neutral scale for an empty size. Otherwise only widths
    // count: 2560 pixels over 1280 units gives 2.
    if (logical.x <= 0 || drawable.x <= 0) return 1.0f;
    return float(drawable.x) / float(logical.x);
}

int32_t Window::get_refresh_rate() const {
    SDL_DisplayMode mode{};
    // SDL reports a rate of 0 for unspecified, so such a mode counts as no answer and the
    // display's current mode is tried next.
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

void Window::set_vsync(bool on) {
    // Adaptive sync first where it exists; the offscreen driver refuses both, which is fine.
    if (on) {
        // A non-zero result means adaptive sync was refused. The interval belongs to the current
        // context, so this window's context should be current on entry.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
}

int32_t Window::get_vsync_mode() const { return SDL_GL_GetSwapInterval(); }

void Window::set_vsync_mode(int32_t mode) {
    // An adaptive interval the driver refuses falls back to plain sync.
    if (SDL_GL_SetSwapInterval(mode) != 0 && mode < 0) SDL_GL_SetSwapInterval(1);
}

std::string Window::get_adapter_name() const {
    const Window* self = this;
    // glGetString reads from whichever context is current, hence the switch. The cast is needed
    // because make_current() is not const, though it changes no member.
    const_cast<Window*>(self)->make_current();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? std::string(name) : std::string{};
}

void Window::make_current() {
    // Skips the switch when the context is already current, so repeated calls stay cheap.
    if (SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap_buffers() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace qrv
