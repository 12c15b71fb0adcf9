#pragma once
// Included first in every file of the web build: mends the gaps of Emscripten's C++ library
// (libc++ 14) against the desktop's, so the shared sources build unchanged.
#include <compare>
#include <cstring>
#include <limits.h>
#include <type_traits>

// musl's <limits.h> names the memory page PAGE_SIZE, which is a constant's name in the engine.
#undef PAGE_SIZE

#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
