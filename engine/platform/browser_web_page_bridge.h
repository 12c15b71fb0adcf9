#pragma once
// The page that hosts the web build, reached for real (web build only). The page's script object
// qrvLandscape may be missing: every call then does nothing and reads false. The document's
// "fullscreenchange" and "webkitfullscreenchange" events come in as fullscreen_changed.
#include "engine/platform/web_page_bridge.h"

namespace qrv {

class BrowserWebPageBridge : public WebPageBridge {
  public:
    BrowserWebPageBridge();
    ~BrowserWebPageBridge() override;

    bool in_browser() const override { return true; }
    bool reload_page() override;
    bool mobile_browser() const override;
    bool landscape_mobile() const override;
    void toggle_fullscreen() override;
    bool is_fullscreen() const override;
    double inner_width() const override;
    bool download(const std::string& file_name, std::span<const uint8_t> bytes,
                  const std::string& media_type) override;
};

}  // namespace qrv
