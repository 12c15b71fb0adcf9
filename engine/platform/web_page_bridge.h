#pragma once
// The page that hosts the web build, reached through its script bridge. The page offers the script
// object qrvLandscape with the property `mobile` and the functions toggleFullscreen() and
// isFullscreen(); every call tolerates a page without it (the call does nothing and reads false).
// Away from a browser every call does nothing; tests use FakeWebPageBridge.
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/signal.h"

namespace qrv {

class WebPageBridge {
  public:
    static constexpr const char* LANDSCAPE_OBJECT = "qrvLandscape";

    virtual ~WebPageBridge() = default;

    // The game runs in a browser.
    virtual bool in_browser() const = 0;
    // Asks the page to reload itself (the way the web build updates); false when it cannot.
    virtual bool reload_page() = 0;
    // The browser runs on Android or iOS, as the platform reports it.
    virtual bool mobile_browser() const = 0;
    // qrvLandscape.mobile; false without the object.
    virtual bool landscape_mobile() const = 0;
    // qrvLandscape.toggleFullscreen(); nothing without the object.
    virtual void toggle_fullscreen() = 0;
    // qrvLandscape.isFullscreen(); false without the object.
    virtual bool is_fullscreen() const = 0;
    // The browser window's inner width in CSS pixels; 0 when unknown.
    virtual double inner_width() const = 0;
    // Offers the bytes to the player as a browser download named `file_name`; false when it cannot.
    virtual bool download(const std::string& file_name, std::span<const uint8_t> bytes,
                          const std::string& media_type) = 0;

    // The document fired "fullscreenchange" or "webkitfullscreenchange".
    Signal<> fullscreen_changed;
};

}  // namespace qrv
