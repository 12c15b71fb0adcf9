#pragma once
// A GL test skips where no GLES 3 context can be had, unless QRV_REQUIRE_GL is set to anything but
// "0" (CI sets it): then the missing context fails the test, so a machine that lost its GL cannot
// pass the GL tests by skipping them all.
//
//     if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qrv::testing_support {

inline bool gl_required() {
    const char* value = std::getenv("QRV_REQUIRE_GL");
    return value && *value && std::string_view(value) != "0";
}

inline ::testing::TestPartResult::Type gl_unavailable_result() {
    return gl_required() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* gl_unavailable_note() {
    return gl_required() ? "QRV_REQUIRE_GL is set, and this GL test has no context" : "";
}

}  // namespace qrv::testing_support

#define QRV_GL_UNAVAILABLE()                                                              \
    return GTEST_MESSAGE_(::qrv::testing_support::gl_unavailable_note(),                 \
                          ::qrv::testing_support::gl_unavailable_result())
