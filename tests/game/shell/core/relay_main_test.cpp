/*
 * Checks how the relay's start settings are read: the port parser alone, then the whole config
 * through a lookup function that takes the place of the environment, so no real variable is
 * touched.
 */
#include "game/shell/core/relay_main.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qrv::shell::RelayMain;

TEST(RelayMain, PortIsReadWholeAfterTrimming) {
    // Blanks around the text are trimmed, then the rest must be digits for 1 to 65535. Leading
    // zeros pass, so "009040" is 9040, while a sign, a dot or an inner blank refuses the whole
    // text.
    const std::pair<std::string, std::optional<uint16_t>> cases[] = {
        {"9040", 9040},   {" 9041\t", 9041}, {"1", 1},      {"65535", 65535},
        {"009040", 9040}, {"0", {}},         {"65536", {}}, {"70000", {}},
        {"90x40", {}},    {"abc", {}},       {"-1", {}},    {"+9040", {}},
        {"9040.0", {}},   {"90 40", {}},     {"", {}},      {"99999999999999999999", {}},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(RelayMain::parse_port(text), port) << '"' << text << '"';
}

TEST(RelayMain, ConfigFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string bind, release;
        std::optional<uint16_t> port;
    };
    // An unset or blank variable gives the default, but a malformed port gives no port at all
    // instead of falling back to 9040.
    const Case cases[] = {
        {{}, "127.0.0.1", std::string(RelayMain::LINUX_RELEASE_FILE), 9040},
        {{{"PELLIDOR_RELAY_BIND", "  "}, {"PELLIDOR_RELAY_PORT", " "}, {"PELLIDOR_RELEASE_FILE", "\t"}},
         "127.0.0.1",
         std::string(RelayMain::LINUX_RELEASE_FILE),
         9040},
        {{{"PELLIDOR_RELAY_BIND", " 0.0.0.0 "},
          {"PELLIDOR_RELAY_PORT", " 12000 "},
          {"PELLIDOR_RELEASE_FILE", " /tmp/v.json "}},
         "0.0.0.0",
         "/tmp/v.json",
         12000},
        {{{"PELLIDOR_RELAY_PORT", "90x40"}},
         "127.0.0.1",
         std::string(RelayMain::LINUX_RELEASE_FILE),
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto config = RelayMain::read_config([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(config.bind_address, c.bind);
        EXPECT_EQ(config.release_file, c.release);
        EXPECT_EQ(config.port, c.port);
    }
}

}  // namespace
