#pragma once
// A complete relay request with every key a game sends, for the relay's unit, process and load
// tests alike; `changes` replaces keys, and a null removes one.
#include <nlohmann/json.hpp>
#include <string>

namespace relay_support {

inline nlohmann::json request(const std::string& type, const nlohmann::json& changes = nlohmann::json::object()) {
    nlohmann::json r = {{"type", type},       {"version", 2},     {"role", 0},
                        {"mode", "coop"},     {"team", 0},        {"pvp_bots", false},
                        {"pvp_rules", 2},     {"field_rules", 2}, {"expanded_loadouts", true},
                        {"release_build", 0}, {"map", "port"},    {"field", 0}};
    for (auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            r.erase(key);
        } else {
            r[key] = value;
        }
    }
    return r;
}

}  // namespace relay_support
