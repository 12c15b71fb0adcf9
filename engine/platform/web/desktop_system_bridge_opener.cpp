// In a browser the system's handler for an address is the browser itself: a new tab (or the
// browser's download of a file it can reach). Paths of the in-memory file system mean nothing there.
#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/platform/desktop_system_bridge.h"

namespace qrv {

bool DesktopSystemBridge::open_with_handler(const std::string& target) {
    if (!target_allowed(target) || target[0] == '/') {
        log_warning("Refusing to open \"%s\": not an address", target.c_str());
        return false;
    }
    return EM_ASM_INT(
               {
                   try {
                       return window.open(UTF8ToString($0), "_blank", "noopener") !== undefined ? 1 : 0;
                   } catch (e) {
                       return 0;
                   }
               },
               target.c_str()) != 0;
}

}  // namespace qrv
