// Arbitrary bytes through the value decoder into the battle snapshot's readers, as a client reads a
// host's frame: whatever they take must be finite and within the record's limits, names must be
// identifiers, asset paths plain, and trimming must never grow a record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/battle/battle_snapshot.h"

namespace {

using qrv::battle::BattleSnapshot;

// Aborting is what makes the fuzzer keep the input as a failure; the text on stderr tells which
// rule broke.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Relative steps are whole segments of dots; a dot run inside a name ("..png") is only a name.
bool plain_path(const std::string& path) {
    if (path.find('\\') != std::string::npos || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash is seen: "a/" has size 2, the second pass
    // starts at 2 and finds an empty segment.
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        // True for segments made only of dots and for empty ones, so "uk/../a.png", "/a" and
        // "a//b" are refused, while "uk/..png" passes.
        if (segment.find_first_not_of('.') == std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

// A refused row is a valid outcome; the limits bind only what the reader accepts. Fighters,
// enemies, crews and reserves all come through here.
void check_pose(const qrv::Variant& value) {
    std::optional<BattleSnapshot::PoseRow> row = BattleSnapshot::PoseRow::read(value);
    if (!row) return;
    if (!row->position.is_finite() || !std::isfinite(row->health) || !row->art_offset.is_finite() ||
        !row->sprite_offset.is_finite() || !row->art_tint.is_finite() || !row->sprite_tint.is_finite() ||
        !row->shadow_tint.is_finite())
        fail("a pose entry not finite");
    // The sign is dropped because a negative scale is allowed; only its magnitude has limits.
    const float sx = std::abs(row->art_scale.x), sy = std::abs(row->art_scale.y);
    // Written as a negated range so that NaN, which fails each comparison, is reported too.
    if (!(sx >= BattleSnapshot::MIN_ART_SCALE && sx <= BattleSnapshot::MAX_ART_SCALE &&
          sy >= BattleSnapshot::MIN_ART_SCALE && sy <= BattleSnapshot::MAX_ART_SCALE))
        fail("a degenerate art scale");
    if (row->frame_count < 1 || row->frame_count > BattleSnapshot::MAX_SPRITE_FRAMES || row->frame < 0 ||
        row->frame >= row->frame_count)
        fail("a frame outside the sheet");
    // The texture is tried against each folder in turn. Getting no path is fine, but a path that
    // is returned must be plain.
    for (const char* folder : {"uk", "ger", "crews"}) {
        std::optional<std::string> path = BattleSnapshot::canonical_asset(row->texture, folder, ".png");
        if (path && !plain_path(*path)) fail("an asset path that is not plain");
    }
}

void check_name(const std::string& name) {
    if (!BattleSnapshot::valid_name(name)) fail("a name that is not an identifier");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    const qrv::Dictionary* state = decoded.value.get_if<qrv::Dictionary>();
    if (!state) return 0;
    const auto get = [&](const char* key) -> const qrv::Variant& { return state->get(qrv::Variant(key)); };

    // The result is ignored: the call only has to survive arbitrary state, in both modes.
    for (bool pvp : {false, true}) BattleSnapshot::matches(*state, {3, 2, pvp, true});
    for (const qrv::Variant& row : get("fighters").as_array()) check_pose(row);
    if (const auto* enemies = get("enemies").get_if<qrv::Dictionary>()) {
        // The reader may refuse the whole dictionary; once it accepts, the count, each name and
        // each pose must hold.
        if (auto rows = BattleSnapshot::enemy_rows(*enemies)) {
            if (rows->size() > BattleSnapshot::MAX_ENEMIES) fail("too many enemies");
            for (const auto& [name, row] : *rows) {
                check_name(name);
                check_pose(*row);
            }
        }
    }
    for (const qrv::Variant& crew : get("crews").as_array()) {
        const qrv::Array& row = crew.as_array();
        // Comes before the indexing below, which would otherwise read past the end of a shorter
        // row.
        if (row.size() != 3) continue;
        check_pose(row[0]);
        if (auto gun = BattleSnapshot::GunRow::read(row[1]))
            if (!std::isfinite(gun->fire_delay) || !std::isfinite(gun->aim_angle) || !gun->zone_origin.is_finite())
                fail("a gun entry not finite");
    }
    if (auto tank = BattleSnapshot::TankRow::read(get("tank"))) {
        if (tank->health < 0 || tank->health > BattleSnapshot::TANK_HEALTH) fail("a tank health out of range");
        // The progress is optional, so it is tested for presence first; the negated range also
        // catches NaN.
        if (tank->attack_progress && !(*tank->attack_progress >= 0.0 && *tank->attack_progress <= 1.0))
            fail("an attack progress out of range");
        // Only exercised for crashes; the decoded gun is not checked here.
        BattleSnapshot::GunRow::read(tank->gun);
    }
    // Entries may be empty, so each one is tested before its numbers are read.
    for (const auto& row : BattleSnapshot::throw_rows(get("throw_poses"), 3))
        if (row && (!std::isfinite(row->elapsed) || !std::isfinite(row->stride))) fail("a throw row not finite");
    const auto audio = BattleSnapshot::audio_rows(get("audio"));
    if (audio.size() > BattleSnapshot::MAX_AUDIO) fail("too many sounds");
    for (const auto& row : audio)
        if (!row.at.is_finite() || !(row.gain_db >= BattleSnapshot::MIN_GAIN_DB && row.gain_db <= BattleSnapshot::MAX_GAIN_DB))
            fail("a sound out of range");
    // The 4 passed in is the prop count, so accepted indices run from 0 to 3. Keep it equal to the
    // 4 in the check.
    if (auto rows = BattleSnapshot::terrain_rows(get("terrain"), 4))
        for (const auto& row : *rows)
            if (row.index < 0 || row.index >= 4) fail("a prop index out of range");
    // The same drops are read under both modes, since the cap on their number depends on the mode.
    for (bool pvp : {false, true})
        if (auto rows = BattleSnapshot::drop_rows(get("drops"), pvp)) {
            if (rows->size() > (pvp ? BattleSnapshot::MAX_PVP_DROPS : BattleSnapshot::MAX_DROPS)) fail("too many pickups");
            for (const auto& [name, at] : *rows) {
                check_name(name);
                // A pickup may come with a name and no position; only a position that is present
                // must be finite.
                if (at && !at->is_finite()) fail("a pickup not finite");
            }
        }
    // size() counts bytes and a UTF-8 code point takes at most 4, hence the factor for a limit
    // counted in code points.
    if (auto result = BattleSnapshot::result_row(get("result")))
        if (result->title.size() > 4 * BattleSnapshot::MAX_END_TEXT || result->button.size() > 4 * BattleSnapshot::MAX_END_TEXT)
            fail("an end text too long");
    // Three seats are passed in, so seats 0 to 2 are valid. The negated time range rejects NaN as
    // well.
    if (auto rows = BattleSnapshot::respawn_rows(get("respawn"), 3))
        for (const auto& row : *rows)
            if (row.seat >= 3 || row.lives < 0 || row.lives > BattleSnapshot::MAX_LIVES ||
                !(row.time >= 0.0f && row.time <= BattleSnapshot::MAX_RESPAWN_TIME))
                fail("a respawn entry out of range");
    if (auto rows = BattleSnapshot::reserve_rows(get("reserves")))
        for (const auto& row : *rows) {
            if (row.label.size() > BattleSnapshot::MAX_RESERVE_LABEL || (row.team != 0 && row.team != 1))
                fail("a reserve out of range");
            check_pose(row.pose);
        }
    BattleSnapshot::infantry_rows(get("infantry"));

    // trim changes the dictionary it is given, so it works on a copy and the decoded state stays
    // as it was.
    qrv::Dictionary copy = *state;
    // Tying the budget to the input length varies it from run to run: 100 input bytes give a
    // budget of 50.
    const size_t budget = size / 2;
    BattleSnapshot::TrimReport trim = BattleSnapshot::trim(copy, budget);
    if (trim.bytes_after > trim.bytes_before) fail("trimming grew the record");
    // Not fitting is an allowed result. With a budget of 50, ending at 60 bytes fails only if the
    // report claims that it fits.
    if (trim.fits && trim.bytes_after > budget) fail("a trimmed record over its budget");
    return 0;
}
