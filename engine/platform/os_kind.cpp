/*
 * Maps each system kind to a string literal, so callers may keep the pointer and never free it.
 */
#include "engine/platform/os_kind.h"

namespace qrv {

const char* os_kind_name(OsKind kind) {
    switch (kind) {
        case OsKind::LINUX:
            return "Linux";
        case OsKind::WINDOWS:
            return "Windows";
        case OsKind::MACOS:
            return "macOS";
        case OsKind::ANDROID:
            return "Android";
        case OsKind::WEB:
            return "Web";
        case OsKind::IOS:
            return "iOS";
        case OsKind::OTHER:
            break;
    }
    // Reached by OTHER and by a value outside the enumerators.
    return "Other";
}

}  // namespace qrv
