/*
 * Fires single test shots and throws their casings in the coordinates of the parent node. shoot
 * looks up the weapon's profile, starts the cooldown, has the effects node draw the round, then
 * throws the casing at once or queues it, and plays the report. _process runs the cooldown down
 * and releases queued casings as they fall due. shoot and unload_revolver share one cooldown, so
 * neither can start while the other's is running. The effects node is created in _enter_tree;
 * before that shots still sound, but draw nothing.
 */
#include "game/labs/test_fire.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"

namespace qrv::labs {

using combat::GunEffects;
using combat::Runner;

namespace {

// A text shorter than the prefix is simply unequal: substr from 0 cuts to what is there and does
// not throw.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

TestFire::TestFire() : Node2D("TestFire") {}

TestFire::~TestFire() = default;

// Each branch with `fires` set fills `sounds` with at least one entry, and shoot relies on it when
// it takes front() unchecked. An id not listed here is treated as a bolt rifle.
TestFire::Profile TestFire::profile(std::string_view id) {
    Profile p;
    if (id == "grenade" || id == "stick_grenade" || id == "medkit" || id == "tea") return p;
    p.fires = true;
    if (id == "lewis") {
        p.interval = Runner::FIRE_INTERVAL;
        p.sounds.assign(std::begin(GunEffects::ROUNDS), std::end(GunEffects::ROUNDS));
    } else if (id == "mg08") {
        p.interval = Runner::FIRE_INTERVAL;
        p.sounds = {Runner::MG_REPORT};
    } else if (id == "webley") {
        p.interval = Runner::REVOLVER_INTERVAL;
        p.sounds = {Runner::REVOLVER_REPORT};
        p.pistol = true;
    } else if (id == "captured_dark" || id == "captured_wood" || id == "captured_stock") {
        p.interval = Runner::REVOLVER_INTERVAL;
        p.sounds = {Runner::LUGER_REPORT};
        p.pistol = true;
    } else {
        p.interval = Runner::RIFLE_INTERVAL;
        p.sounds = {starts_with(id, "mauser") ? Runner::MAUSER_REPORT : Runner::RIFLE_REPORT};
        p.rifle = true;
    }
    return p;
}

GunEffects* TestFire::effects() const {
    return ObjectDB::get_as<GunEffects>(effects_);
}

void TestFire::_enter_tree() {
    // Entering the tree again keeps the existing effects node instead of adding a second.
    if (effects()) return;
    auto fx = std::make_unique<GunEffects>();
    fx->set_name("GunEffects");
    fx->silent = true;
    fx->local_casings = true;
    // The id is read before the move, because `fx` is empty afterwards.
    effects_ = fx->get_instance_id();
    add_child(std::move(fx));
}

void TestFire::shoot(std::string_view weapon, Vector2 muzzle, Vector2 eject, Vector2 direction, float art_bottom,
                     float preview_scale) {
    const Profile p = profile(weapon);
    if (cooldown > 0.0f || !p.fires) return;
    GunEffects* fx = effects();
    // Set even without an effects node, so the rate of fire does not depend on whether a shot is
    // drawn.
    cooldown = p.interval;
    const float facing = direction.x < 0.0f ? -1.0f : 1.0f;
    if (fx) {
        combat::RoundOptions o;
        o.rifle = p.rifle;
        o.sniper = p.rifle;
        o.sidearm = p.pistol;
        o.report = p.sounds.front();
        o.casing_height = 0.0f;
        // The effects node must not throw a casing itself, as throw_casing does it below with the
        // floor and scale of the preview.
        o.eject_on_fire = false;
        (void)fx->emit_round(muzzle, muzzle + direction * TRACER_LENGTH, direction, eject, false, o);
    }
    if (p.rifle) {
        // The bolt throws the casing when the shot's cooldown has run down to the bolt's moment.
        delayed_casings.push_back({Runner::RIFLE_INTERVAL - Runner::BOLT_RELEASE, eject, art_bottom, facing,
                                   {31.0f * facing, -88.0f}, preview_scale, true});
    } else if (weapon != "webley") {
        // The revolver keeps its casings until it is unloaded.
        const Vector2 velocity = p.pistol ? Vector2{-40.0f * facing, -84.0f} : Vector2{-35.0f * facing, -22.0f};
        throw_casing({0.0f, eject, art_bottom, facing, velocity, preview_scale, false});
    }
    play_report(weapon);
}

// Shots and plain listening advance the same counter, so a weapon with several sounds goes on
// through its round whichever asked last. Index 5 with three sounds would play the third.
void TestFire::play_report(std::string_view weapon) {
    const Profile p = profile(weapon);
    if (!p.fires || p.sounds.empty()) return;
    const std::string& sound = p.sounds[size_t(report_index) % p.sounds.size()];
    report_index += 1;
    play_sample(sound, REPORT_DB);
}

// Casing i waits 0.026 * i seconds, so the last of six goes at 0.13 s, well inside the 0.48 s
// cooldown. Facing right, the sideways speeds are -35, -25, -15, -5, 5 and 15; facing left flips
// the signs.
void TestFire::unload_revolver(Vector2 at, float art_bottom, float facing, float preview_scale) {
    if (cooldown > 0.0f) return;
    cooldown = UNLOAD_COOLDOWN;
    const float side = facing < 0.0f ? -1.0f : 1.0f;
    // They drop out with a small downward speed, fanned from the grip's side toward the muzzle's.
    for (int i = 0; i < REVOLVER_CASINGS; ++i)
        delayed_casings.push_back(
            {0.026f * float(i), at, art_bottom, side, {(-35.0f + 10.0f * float(i)) * side, 5.0f}, preview_scale, false});
}

// Casings still queued are not removed here: throw_casing drops them when they fall due, unless
// visibility is back on by then.
void TestFire::set_casings_visible(bool visible) {
    casings_visible = visible;
    if (visible) return;
    if (GunEffects* fx = effects()) fx->clear_casings();
}

// The players are stopped but kept for reuse, and the record of played samples is left as it was.
void TestFire::reset() {
    cooldown = 0.0f;
    report_index = 0;
    delayed_casings.clear();
    for (const auto& [path, id] : players_)
        if (auto* player = ObjectDB::get_as<AudioStreamPlayer>(id)) player->stop();
    if (GunEffects* fx = effects()) {
        fx->shot_count = 0;
        // An empty effects record clears every drawn effect and renews the drawing.
        fx->apply_visual_snapshot(Dictionary());
    }
}

void TestFire::throw_casing(const PendingCasing& c) {
    if (!casings_visible) return;
    GunEffects* fx = effects();
    if (!fx) return;
    // It starts exactly at the port and never lands above it.
    const float floor = std::max(c.bottom, c.at.y + 3.0f * c.scale);
    // The casing is given as a ground point and a height above it. A port at y 100 with the floor
    // at 160 gives height 60; with the floor at 90 and scale 1 the floor becomes 103 and the
    // height 3.
    fx->eject_casing({c.at.x, floor}, {c.facing, 0.0f}, floor - c.at.y, false, c.velocity * c.scale, c.scale);
}

void TestFire::play_sample(const std::string& path, float volume_db) {
    played_.push_back(path);
    AudioStreamPlayer* player = nullptr;
    if (auto it = players_.find(path); it != players_.end()) player = ObjectDB::get_as<AudioStreamPlayer>(it->second);
    // The volume is set when the player for a path is made; later calls for that path reuse the
    // player and ignore volume_db.
    if (!player) {
        GunEffects* fx = effects();
        auto made = std::make_unique<AudioStreamPlayer>("Sample");
        if (fx) made->set_stream(fx->sound(path));
        made->set_volume_db(volume_db);
        made->set_max_polyphony(SAMPLE_POLYPHONY);
        player = made.get();
        players_[path] = made->get_instance_id();
        add_child(std::move(made));
    }
    player->play();
}

void TestFire::_process(double delta) {
    const float t = float(delta);
    cooldown = std::max(0.0f, cooldown - t);
    // Walking backwards lets an entry be erased without shifting those still to be visited.
    for (size_t i = delayed_casings.size(); i-- > 0;) {
        delayed_casings[i].left -= t;
        if (delayed_casings[i].left > 0.0f) continue;
        // Copied before the erase, which would leave a reference to the entry invalid.
        const PendingCasing due = delayed_casings[i];
        delayed_casings.erase(delayed_casings.begin() + ptrdiff_t(i));
        throw_casing(due);
        // The bolt is heard even with the casings hidden.
        if (due.bolt) play_sample(Runner::BOLT, BOLT_DB);
    }
}

}  // namespace qrv::labs
