/*
 * Models the page as flags that gate one another. With `browser` false the queries read false or
 * zero; `has_landscape` further gates the landscape and fullscreen calls. Only toggle_fullscreen
 * emits fullscreen_changed.
 */
#pragma once
// A hosting page for tests. `has_landscape` false plays a page without qrvLandscape: its calls then
// do nothing and read false, as on a real page.
#include <vector>

#include "engine/platform/web_page_bridge.h"

namespace qrv {

class FakeWebPageBridge : public WebPageBridge {
  public:
    bool in_browser() const override { return browser; }
    bool reload_page() override {
        // Counted even outside a browser, where the call reports false.
        ++reloads;
        return browser;
    }
    bool mobile_browser() const override { return browser && mobile_os; }
    bool landscape_mobile() const override { return browser && has_landscape && mobile; }
    void toggle_fullscreen() override {
        if (!browser || !has_landscape) return;
        // Flipped before the signal, so a handler that asks is_fullscreen sees the new state.
        fullscreen = !fullscreen;
        fullscreen_changed.emit();
    }
    bool is_fullscreen() const override { return browser && has_landscape && fullscreen; }
    double inner_width() const override { return browser ? css_inner_width : 0.0; }
    bool download(const std::string& file_name, std::span<const uint8_t> bytes,
                  const std::string& media_type) override {
        if (!browser) return false;
        // The span only borrows the caller's memory, so the bytes are copied to stay readable
        // later.
        downloads.push_back({file_name, std::vector<uint8_t>(bytes.begin(), bytes.end()), media_type});
        return true;
    }

    bool browser = true;
    // Read by mobile_browser, which ignores has_landscape; `mobile` is the separate answer for
    // landscape_mobile.
    bool mobile_os = false;
    bool has_landscape = true;
    bool mobile = false;
    bool fullscreen = false;
    double css_inner_width = 0.0;
    int reloads = 0;
    struct Download {
        std::string file_name;
        std::vector<uint8_t> bytes;
        std::string media_type;
    };
    std::vector<Download> downloads;
};

}  // namespace qrv
