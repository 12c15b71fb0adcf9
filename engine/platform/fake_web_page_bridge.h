#pragma once
// A hosting page for tests. `has_landscape` false plays a page without qrvLandscape: its calls then
// do nothing and read false, as on a real page.
#include "engine/platform/web_page_bridge.h"

namespace qrv {

class FakeWebPageBridge : public WebPageBridge {
  public:
    bool in_browser() const override { return browser; }
    bool reload_page() override {
        ++reloads;
        return browser;
    }
    bool mobile_browser() const override { return browser && mobile_os; }
    bool landscape_mobile() const override { return browser && has_landscape && mobile; }
    void toggle_fullscreen() override {
        if (!browser || !has_landscape) return;
        fullscreen = !fullscreen;
        fullscreen_changed.emit();
    }
    bool is_fullscreen() const override { return browser && has_landscape && fullscreen; }
    double inner_width() const override { return browser ? css_inner_width : 0.0; }

    bool browser = true;
    bool mobile_os = false;
    bool has_landscape = true;
    bool mobile = false;
    bool fullscreen = false;
    double css_inner_width = 0.0;
    int reloads = 0;
};

}  // namespace qrv
