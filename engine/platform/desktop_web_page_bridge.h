#pragma once
// Outside a browser there is no page: every call does nothing and reads as false.
#include "engine/platform/web_page_bridge.h"

namespace qrv {

class DesktopWebPageBridge : public WebPageBridge {
  public:
    bool in_browser() const override { return false; }
    bool reload_page() override { return false; }
    bool mobile_browser() const override { return false; }
    bool landscape_mobile() const override { return false; }
    void toggle_fullscreen() override {}
    bool is_fullscreen() const override { return false; }
    double inner_width() const override { return 0.0; }
    bool download(const std::string&, std::span<const uint8_t>, const std::string&) override { return false; }
};

}  // namespace qrv
