/*
 * Logs through the public functions and compares the result with either gtest's stderr capture or
 * the lines held by a LogCapture. A LogCapture works from its construction to the end of its
 * scope, so the inner braces decide which lines are diverted and which reach stderr. Reading
 * GetCapturedStderr also ends that capture, so it comes last, after the scoped LogCaptures are
 * gone.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/log_capture.h"

using namespace qrv;

TEST(Log, WritesOneLinePerCallWithItsLevelToStderr) {
    testing::internal::CaptureStderr();
    log_warning("ammo %d of %s", 3, "rifle");
    log_error("no relay\n");  // the trailing newline is not doubled
    log_info("ready");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: ammo 3 of rifle\nERROR: no relay\nready\n");
}

TEST(Log, CaptureCollectsLinesInsteadOfPrintingThemAndNests) {
    testing::internal::CaptureStderr();
    {
        LogCapture outer;
        log_warning("first %s", "one");
        {
            LogCapture inner;
            log_error("inner %d", 7);
            EXPECT_TRUE(inner.contains(LogLevel::ERROR, "inner 7"));
            EXPECT_EQ(inner.count(LogLevel::WARNING), 0u);
        }
        log_info("after");
        std::vector<LogCapture::Line> lines = outer.lines();
        // Two lines, "first one" and "after": the innermost capture alone received "inner 7", so
        // nothing is passed on to the outer one.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, LogLevel::WARNING);
        EXPECT_EQ(lines[0].text, "first one");
        EXPECT_EQ(lines[1].level, LogLevel::INFO);
        EXPECT_FALSE(outer.contains(LogLevel::WARNING, "inner"));
        outer.clear();
        EXPECT_TRUE(outer.lines().empty());
    }
    // With both captures destroyed, printing resumes. The exact match below also proves that no
    // captured line leaked to stderr earlier.
    log_warning("loose");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: loose\n");
}

TEST(Log, EchoingCaptureAlsoPrints) {
    testing::internal::CaptureStderr();
    {
        LogCapture capture(true);
        log_error("both");
        EXPECT_EQ(capture.count(LogLevel::ERROR), 1u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: both\n");
}

TEST(Log, LongMessagesAndFormatCharactersInPlainTextSurvive) {
    LogCapture capture;
    std::string long_name(3000, 'x');
    log_warning("%s|end", long_name.c_str());
    // log_line takes finished text, so "%s" must stay literal; treating it as a format would read
    // an argument that was not passed.
    log_line(LogLevel::INFO, "100% sure %s");
    std::vector<LogCapture::Line> lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, long_name + "|end");
    EXPECT_EQ(lines[1].text, "100% sure %s");
}

TEST(Log, LinesFromSeveralThreadsAllArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i)
                log_warning("thread %d line %d", t, i);
        });
    // Joining before reading guarantees that all 4 * 250 lines have been logged.
    for (std::thread& th : threads)
        th.join();
    std::vector<LogCapture::Line> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1000u);
    for (const LogCapture::Line& l : lines)
        EXPECT_EQ(l.text.rfind("thread ", 0), 0u) << l.text;
}
