#pragma once
// The kind of system the program runs on, fixed when it is built.
#include <cstdint>
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace qrv {

enum class OsKind : uint8_t { LINUX, WINDOWS, MACOS, ANDROID, WEB, IOS, OTHER };

// The system this program was built for.
constexpr OsKind build_os_kind() {
#if defined(__ANDROID__)
    return OsKind::ANDROID;
#elif defined(__EMSCRIPTEN__)
    return OsKind::WEB;
#elif defined(_WIN32)
    return OsKind::WINDOWS;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return OsKind::IOS;
#elif defined(__APPLE__)
    return OsKind::MACOS;
#elif defined(__linux__)
    return OsKind::LINUX;
#else
    return OsKind::OTHER;
#endif
}

// "Linux", "Windows", "macOS", "Android", "Web", "iOS", "Other".
const char* os_kind_name(OsKind kind);

}  // namespace qrv
