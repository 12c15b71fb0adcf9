/*
 * Turns hand samples into clip keys for the lying gunner. Both keys overloads end in
 * ClassReload::keys_for_pose with the same gunner stance, fed either the fixed reload table or the
 * burst built by firing_frames. flash_frame shares CYCLE and FLASH_START with that burst, which
 * keeps flash and recoil together.
 */
#include "game/rig/prone_mg.h"

#include <cmath>

#include "game/rig/class_reload.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"

namespace qrv::rig {

namespace {

using From = HandSample::FarFrom;

}  // namespace

const WorldStance& ProneMG::gunner() {
    // Built on first use: the prone fire stance it copies lives in another file's statics.
    static const WorldStance stance = [] {
        WorldStance s = Rifle::PRONE;
        s.points.set(ARM, {61, 83});
        s.points.set(REAR_ARM, {73, 84});
        s.points.set(HEAD, {66, 83});
        return s;
    }();
    return stance;
}

const std::array<HandSample, 8> ProneMG::RELOAD_FRAMES = {{
    {0.0, {14, 2.5f}, 0, {-55, -17}, {12, -3}, From::ITEM},
    {0.17, {14, 2.5f}, 0, {-55, -20}, {12, -5}, From::ITEM},
    {0.35, {13.6f, 2.6f}, -0.4f, {-56, -38}, {9, -9}, From::ITEM},
    {0.53, {13.6f, 2.6f}, -0.4f, {-56, -51}, {9, -12}, From::ITEM},
    {0.73, {14, 2.5f}, 0, {-55, -36}, {10, -9}, From::ITEM},
    {0.96, {14, 2.5f}, 0, {-55, -25}, {11, -6}, From::ITEM},
    {1.19, {14, 2.5f}, 0, {-55, -17}, {12, -3}, From::ITEM},
    {1.42, {14, 2.5f}, 0, {-55, -17}, {12, -3}, From::ITEM},
}};

std::vector<HandSample> ProneMG::firing_frames() {
    std::vector<HandSample> out;
    // Shots begin at 0, 0.18 and 0.36; the second, for example, is ready at 0.18, recoils at 0.215
    // and has settled by 0.285. The closing sample at 0.54 holds the same pose as the first, so
    // the loop joins without a jump.
    for (int k = 0; k < 3; ++k) {
        const double t = CYCLE * k;
        out.push_back({t, PRIMARY, 0, READY_ARMS, SUPPORT, From::ITEM});
        out.push_back({t + FLASH_START, {12.85f, 2.55f}, -0.55f, {-60, -19}, SUPPORT, From::ITEM});
        out.push_back({t + 0.105, {13.8f, 2.5f}, 0, READY_ARMS, SUPPORT, From::ITEM});
    }
    out.push_back({BURST_LENGTH, PRIMARY, 0, READY_ARMS, SUPPORT, From::ITEM});
    return out;
}

std::vector<ClipKey> ProneMG::keys(const PerJoint<Vector2>& rest, std::string_view id) {
    if (id == RELOAD) return ClassReload::keys_for_pose(rest, gunner(), RELOAD_FRAMES);
    std::vector<HandSample> burst = firing_frames();
    return ClassReload::keys_for_pose(rest, gunner(), burst);
}

std::vector<ClipKey> ProneMG::keys(const Rig& rig, std::string_view id) {
    return keys(rig.rest_offsets(), id);
}

std::string_view ProneMG::reference_sheet(std::string_view weapon_id) {
    return weapon_id == "mg08" ? MG08_REFERENCE : LEWIS_REFERENCE;
}

int ProneMG::flash_frame(double progress) {
    if (!std::isfinite(progress)) return -1;
    double phase = std::fmod(progress * BURST_LENGTH, CYCLE);
    // fmod keeps the sign of a negative progress, so the phase is moved back into the cycle.
    if (phase < 0.0) phase += CYCLE;
    if (phase < FLASH_START || phase >= FLASH_END) return -1;
    // The window is 0.045 long and 0.045 * 47 is about 2.1, so without the cap its end would give
    // frame 2. Frame 1 starts about 0.021 after the flash does.
    return std::min(1, int(std::floor((phase - FLASH_START) * 47.0)));
}

}  // namespace qrv::rig
