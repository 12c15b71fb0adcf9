#pragma once
// Included first in every file of the web build: mends the gaps of Emscripten's C++ library
// (libc++ 14) against the desktop's, so the shared sources build unchanged.
#include <cerrno>
#include <charconv>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <string>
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

#if defined(__cplusplus) && !defined(__cpp_lib_to_chars)
namespace std {
// libc++ 14 reads no floating-point numbers with from_chars. This reads the plain decimal form
// (sign, digits, fraction, exponent) through strtod, which is exact in the C locale the browser
// build always has; infinities, NaNs and hex floats are refused.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* p = first;
    auto digits = [&] {
        const char* start = p;
        while (p < last && *p >= '0' && *p <= '9') ++p;
        return p > start;
    };
    if (p < last && *p == '-') ++p;
    bool whole = digits();
    bool fraction = false;
    if (p < last && *p == '.') {
        ++p;
        fraction = digits();
    }
    if (!whole && !fraction) return {first, errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* mark = p++;
        if (p < last && (*p == '+' || *p == '-')) ++p;
        if (!digits()) p = mark;
    }
    const string text(first, p);
    errno = 0;
    const double parsed = strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, errc::result_out_of_range};
    value = parsed;
    return {p, errc{}};
}
}  // namespace std
#endif
