/*
 * Carries the bridge's calls into the hosting page through inline script snippets, which hand
 * their answers back as 1 or 0, or as a plain number for the width. Events travel the other way: a
 * script listener on the document calls an exported C function, which emits the signal of the
 * bridge that `listening` points to. That pointer is set by the constructor, so the bridge built
 * last is the one that hears of changes.
 */
#include "engine/platform/browser_web_page_bridge.h"

#include <emscripten.h>

namespace {

qrv::BrowserWebPageBridge* listening = nullptr;

}  // namespace

// C linkage gives the function the plain name that the script calls with a leading underscore.
// KEEPALIVE keeps the linker from dropping it, as no C++ code calls it. The null test covers
// events that arrive after the bridge is gone.
extern "C" EMSCRIPTEN_KEEPALIVE void qrv_page_fullscreen_changed() {
    if (listening) listening->fullscreen_changed.emit();
}

namespace qrv {

// The listener stays on the document for the page's life; it reaches whichever bridge listens now.
BrowserWebPageBridge::BrowserWebPageBridge() {
    listening = this;
    EM_ASM({
        if (Module.qrvFullscreenListener) return;
        Module.qrvFullscreenListener = function() { _qrv_page_fullscreen_changed(); };
        document.addEventListener("fullscreenchange", Module.qrvFullscreenListener);
        document.addEventListener("webkitfullscreenchange", Module.qrvFullscreenListener);
    });
}

BrowserWebPageBridge::~BrowserWebPageBridge() {
    // When a newer bridge has already taken over, destroying the older one must leave the newer
    // one connected.
    if (listening == this) listening = nullptr;
}

bool BrowserWebPageBridge::reload_page() {
    return EM_ASM_INT({
        try {
            location.reload();
            return 1;
        } catch (e) {
            return 0;
        }
    }) != 0;
}

bool BrowserWebPageBridge::mobile_browser() const {
    return EM_ASM_INT({ return /Android|iPhone|iPad|iPod/i.test(navigator.userAgent || "") ? 1 : 0; }) != 0;
}

bool BrowserWebPageBridge::landscape_mobile() const {
    return EM_ASM_INT({
        var page = window.qrvLandscape;
        return page && page.mobile ? 1 : 0;
    }) != 0;
}

void BrowserWebPageBridge::toggle_fullscreen() {
    EM_ASM({
        var page = window.qrvLandscape;
        if (page && typeof page.toggleFullscreen === "function") page.toggleFullscreen();
    });
}

bool BrowserWebPageBridge::is_fullscreen() const {
    return EM_ASM_INT({
        var page = window.qrvLandscape;
        return page && typeof page.isFullscreen === "function" && page.isFullscreen() ? 1 : 0;
    }) != 0;
}

double BrowserWebPageBridge::inner_width() const {
    return EM_ASM_DOUBLE({ return window.innerWidth > 0 ? window.innerWidth : 0; });
}

bool BrowserWebPageBridge::download(const std::string& file_name, std::span<const uint8_t> bytes,
                                    const std::string& media_type) {
    if (file_name.empty()) return false;
    return EM_ASM_INT(
               {
                   try {
                       // slice() copies the bytes out of the program's memory, so the blob stays
                       // valid when the caller frees or reuses them. An empty media type falls
                       // back to the general binary one.
                       var blob = new Blob([HEAPU8.slice($0, $0 + $1)], {type : UTF8ToString($3) || "application/octet-stream"});
                       var link = document.createElement("a");
                       link.href = URL.createObjectURL(blob);
                       link.download = UTF8ToString($2);
                       document.body.appendChild(link);
                       link.click();
                       link.remove();
                       // The click only starts the download, so the blob's address is kept for 10
                       // seconds before it is released. The 1 returned below means the download
                       // was offered, not that a file was saved.
                       setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
                       return 1;
                   } catch (e) {
                       return 0;
                   }
               },
               bytes.data(), int(bytes.size()), file_name.c_str(), media_type.c_str()) != 0;
}

}  // namespace qrv
