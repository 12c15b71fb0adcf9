#pragma once
// A relay driven by fake peers and a clock the test sets.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/shell/core/fake_peer.h"
#include "game/shell/core/relay_request.h"
#include "game/shell/core/relay.h"

namespace shell_test {

using nlohmann::json;
using qrv::shell::Relay;
using Wire = std::shared_ptr<FakeWire>;

using relay_support::request;

class RelayFixture : public ::testing::Test {
  protected:
    boost::asio::io_context io;
    int64_t now = 5000;
    Relay relay{io, [this] { return now; }};

    Wire connect() {
        auto wire = std::make_shared<FakeWire>();
        relay.accept_peer(std::make_unique<FakePeer>(wire));
        return wire;
    }
    // Pushes one control message and runs a step.
    void say(const Wire& wire, const json& message) {
        wire->push_json(message);
        relay.step();
    }
    void frame(const Wire& wire, std::vector<uint8_t> bytes) {
        wire->push_binary(std::move(bytes));
        relay.step();
    }
    // The only control message received since the last look; fails when there is not exactly one.
    json only(const Wire& wire) {
        std::vector<json> got = wire->take_controls();
        EXPECT_EQ(got.size(), 1u) << (got.empty() ? std::string("nothing") : json(got).dump());
        return got.empty() ? json() : got.back();
    }
    std::vector<std::string> types(const Wire& wire) {
        std::vector<std::string> out;
        for (const json& m : wire->take_controls())
            out.push_back(m.value("type", ""));
        return out;
    }
    // A started room: host plus joiners (campaign unless `changes` says otherwise).
    std::vector<Wire> started_room(int members, const json& changes = json::object()) {
        std::vector<Wire> wires;
        for (int i = 0; i < members; ++i) {
            wires.push_back(connect());
            say(wires.back(), request(i == 0 ? "host" : "join", changes));
        }
        if (members < 3) say(wires[0], request("start"));
        for (auto& w : wires) {
            w->take_controls();
            w->take_frames();
        }
        return wires;
    }
};

}  // namespace shell_test
