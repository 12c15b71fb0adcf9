#include "tools/forge/sound_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/random_number_generator.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/trials/field_battle.h"
#include "game/zombies/report_bank.h"

namespace qrv::forge {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float PEAK = 0.891251f;  // -1 dBFS

std::vector<float> silence(float seconds) {
    return std::vector<float>(size_t(seconds * float(SoundArt::RATE)), 0.0f);
}

// One-pole filters on a whole signal.
void low_pass(std::vector<float>& s, float cutoff_hz) {
    float a = 1.0f - std::exp(-TWO_PI * cutoff_hz / float(SoundArt::RATE));
    float y = 0.0f;
    for (float& v : s) v = y += a * (v - y);
}

void high_pass(std::vector<float>& s, float cutoff_hz) {
    std::vector<float> low = s;
    low_pass(low, cutoff_hz);
    for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

std::vector<float> noise(RandomNumberGenerator& rng, size_t n) {
    std::vector<float> s(n);
    for (float& v : s) v = rng.randf_range(-1.0f, 1.0f);
    return s;
}

// attack (s) rising linearly, then an exponential fall with time constant `decay` (s).
float envelope(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

void mix(std::vector<float>& into, const std::vector<float>& add, float gain, size_t offset = 0) {
    for (size_t i = 0; i < add.size() && i + offset < into.size(); ++i) into[i + offset] += add[i] * gain;
}

// A sine whose frequency glides from f0 to f1 with time constant `glide`.
std::vector<float> thump(size_t n, float f0, float f1, float glide, float decay) {
    std::vector<float> s(n);
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(SoundArt::RATE);
        float f = f1 + (f0 - f1) * std::exp(-t / glide);
        phase += TWO_PI * f / float(SoundArt::RATE);
        s[i] = std::sin(phase) * envelope(t, 0.002f, decay);
    }
    return s;
}

// Soft end so no file stops on a click.
void fade_out(std::vector<float>& s, float seconds) {
    size_t n = std::min(s.size(), size_t(seconds * float(SoundArt::RATE)));
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= float(i) / float(n);
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

}  // namespace

std::vector<uint8_t> SoundArt::wav(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    float gain = peak > 0.0f ? PEAK / peak : 0.0f;
    std::vector<uint8_t> out;
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, RATE);
    put32(out, RATE * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data_bytes);
    for (float v : samples) {
        float scaled = std::clamp(v * gain, -1.0f, 1.0f) * 32767.0f;
        put16(out, uint16_t(int16_t(std::lround(scaled))));
    }
    return out;
}

namespace {

// The three parts of a gunshot: a high-passed crack, a falling low thump and a low-passed tail
// that comes back a moment later.
struct ShotShape {
    float length;
    float crack_length, crack_cut, crack_attack, crack_decay;
    float thump_length, thump_from, thump_to, thump_glide, thump_decay, thump_gain;
    float tail_length, tail_cut, tail_attack, tail_decay, tail_gain, tail_delay;
    float fade;
};

std::vector<float> enveloped_noise(RandomNumberGenerator& rng, float seconds, float attack, float decay,
                                   float low_cut, float high_cut) {
    std::vector<float> s = noise(rng, size_t(seconds * float(SoundArt::RATE)));
    if (low_cut > 0.0f) high_pass(s, low_cut);
    if (high_cut > 0.0f) low_pass(s, high_cut);
    for (size_t i = 0; i < s.size(); ++i) s[i] *= envelope(float(i) / float(SoundArt::RATE), attack, decay);
    return s;
}

std::vector<float> gunshot(uint64_t seed, const ShotShape& k) {
    RandomNumberGenerator rng(seed);
    const float rate = float(SoundArt::RATE);
    std::vector<float> out = silence(k.length);
    mix(out, enveloped_noise(rng, k.crack_length, k.crack_attack, k.crack_decay, k.crack_cut, 0.0f), 1.0f);
    mix(out, thump(size_t(k.thump_length * rate), k.thump_from, k.thump_to, k.thump_glide, k.thump_decay),
        k.thump_gain);
    mix(out, enveloped_noise(rng, k.tail_length, k.tail_attack, k.tail_decay, 0.0f, k.tail_cut), k.tail_gain,
        size_t(k.tail_delay * rate));
    fade_out(out, k.fade);
    return out;
}

}  // namespace

std::vector<float> SoundArt::rifle_crack(uint64_t seed, float body) {
    // The report comes back off the ground and the trees: low and late.
    return gunshot(seed, {0.95f, 0.08f, 1800.0f * body, 0.0008f, 0.012f, 0.25f, 140.0f * body, 55.0f * body, 0.03f,
                          0.05f, 0.7f / body, 0.8f, 900.0f * body, 0.03f, 0.18f, 0.55f, 0.09f, 0.05f});
}

std::vector<float> SoundArt::machine_gun_shot(uint64_t seed, int variant) {
    float p = 1.0f + 0.045f * float(variant - 2);
    return gunshot(seed, {0.32f, 0.05f, 1400.0f * p, 0.0006f, 0.009f, 0.12f, 180.0f * p, 70.0f * p, 0.02f, 0.03f,
                          0.6f, 0.25f, 1200.0f * p, 0.01f, 0.06f, 0.35f, 0.03f, 0.03f});
}

std::vector<float> SoundArt::blast(uint64_t seed, float weight) {
    RandomNumberGenerator rng(seed);
    float seconds = 1.1f + 0.7f * weight;
    std::vector<float> out = silence(seconds);
    mix(out, enveloped_noise(rng, 0.5f, 0.002f, 0.06f * weight, 0.0f, 3200.0f / weight), 1.0f);
    std::vector<float> rumble = noise(rng, out.size());
    low_pass(rumble, 110.0f);
    low_pass(rumble, 110.0f);
    for (size_t i = 0; i < rumble.size(); ++i) rumble[i] *= envelope(float(i) / RATE, 0.02f, 0.35f * weight);
    mix(out, rumble, 6.0f);
    mix(out, thump(out.size(), 90.0f, 32.0f, 0.12f, 0.25f * weight), 0.8f);
    fade_out(out, 0.2f);
    return out;
}

std::vector<float> SoundArt::mortar_launch(uint64_t seed) {
    RandomNumberGenerator rng(seed);
    std::vector<float> out = silence(0.7f);
    mix(out, thump(out.size(), 210.0f, 60.0f, 0.04f, 0.09f), 1.0f);
    mix(out, enveloped_noise(rng, 0.35f, 0.005f, 0.07f, 400.0f, 2500.0f), 0.5f);
    fade_out(out, 0.08f);
    return out;
}

std::vector<float> SoundArt::pistol_snap(uint64_t seed, float pitch) {
    // Short and bright: the crack carries it, the thump is high and quick, the tail barely there.
    return gunshot(seed, {0.42f, 0.035f, 2600.0f * pitch, 0.0004f, 0.006f, 0.07f, 320.0f * pitch, 150.0f * pitch,
                          0.012f, 0.018f, 0.45f, 0.2f, 2200.0f * pitch, 0.008f, 0.04f, 0.18f, 0.02f, 0.04f});
}

namespace {

// A struck piece of steel: a few inharmonic partials ringing down fast over a click of noise.
void ring(std::vector<float>& out, RandomNumberGenerator& rng, float at_seconds, float base_hz, float gain) {
    const float rate = float(SoundArt::RATE);
    size_t start = size_t(at_seconds * rate);
    size_t n = size_t(0.09f * rate);
    const float partials[3] = {1.0f, 2.76f, 5.4f};
    const float weights[3] = {1.0f, 0.6f, 0.35f};
    for (size_t i = 0; i < n && start + i < out.size(); ++i) {
        float t = float(i) / rate;
        float v = 0.0f;
        for (int p = 0; p < 3; ++p) v += weights[p] * std::sin(TWO_PI * base_hz * partials[p] * t);
        float click = i < size_t(0.004f * rate) ? rng.randf_range(-1.0f, 1.0f) * (1.0f - t / 0.004f) : 0.0f;
        out[start + i] += gain * (v * envelope(t, 0.0005f, 0.018f) * 0.5f + click * 0.8f);
    }
}

}  // namespace

std::vector<float> SoundArt::machine_gun_rattle(uint64_t seed) {
    RandomNumberGenerator rng(seed);
    std::vector<float> out = gunshot(seed, {0.26f, 0.04f, 1200.0f, 0.0006f, 0.008f, 0.1f, 150.0f, 60.0f, 0.02f, 0.028f,
                                            0.75f, 0.16f, 1000.0f, 0.008f, 0.04f, 0.3f, 0.025f, 0.03f});
    // The lock's clatter between rounds is what makes it rattle.
    ring(out, rng, 0.07f, 1650.0f, 0.5f);
    ring(out, rng, 0.1f, 1320.0f, 0.4f);
    fade_out(out, 0.03f);
    return out;
}

std::vector<float> SoundArt::shotgun_boom(uint64_t seed, float weight) {
    // A wide, heavy boom: a broad crack, a deep thump that rings on, and a long rolling tail.
    std::vector<float> out =
        gunshot(seed, {1.1f + 0.2f * weight, 0.1f, 900.0f / weight, 0.001f, 0.02f * weight, 0.4f, 110.0f / weight,
                       38.0f, 0.05f, 0.09f * weight, 1.1f, 1.0f, 600.0f / weight, 0.02f, 0.24f * weight, 0.7f, 0.06f,
                       0.08f});
    return out;
}

std::vector<float> SoundArt::wet_thud(uint64_t seed, float weight) {
    // A dull low knock with a damp, low-passed splatter and a short sharp crack on top.
    RandomNumberGenerator rng(seed);
    std::vector<float> out = silence(0.28f + 0.08f * weight);
    mix(out, thump(out.size(), 150.0f / weight, 55.0f, 0.03f, 0.05f * weight), 1.0f);
    mix(out, enveloped_noise(rng, 0.2f, 0.003f, 0.045f * weight, 0.0f, 700.0f), 0.9f);
    mix(out, enveloped_noise(rng, 0.02f, 0.0005f, 0.004f, 2500.0f, 0.0f), 0.5f, size_t(0.004f * float(RATE)));
    fade_out(out, 0.03f);
    return out;
}

std::vector<float> SoundArt::weapon_report(int64_t weapon) {
    using models::Gear;
    const uint64_t seed = 5301 + uint64_t(weapon) * 17;
    switch (weapon) {
        case Gear::id(Gear::COLT):
            return pistol_snap(seed, 1.05f);
        case Gear::id(Gear::MP18):
            return machine_gun_shot(seed, 0);
        case Gear::id(Gear::ENFIELD):
            return rifle_crack(seed, 0.82f);
        case Gear::id(Gear::MAUSER):
            return rifle_crack(seed, 0.92f);
        case Gear::id(Gear::AUTO5):
            return shotgun_boom(seed, 1.0f);
        case Gear::id(Gear::DOUBLE):
            return shotgun_boom(seed, 1.35f);
        case Gear::id(Gear::VICKERS):
            return machine_gun_rattle(seed);
        case Gear::id(Gear::MG0815):
            return machine_gun_shot(seed, 4);
        default: break;
    }
    return {};
}

std::vector<float> SoundArt::heard_beside(const std::vector<float>& shot) {
    std::vector<float> out = shot;
    low_pass(out, 5200.0f);
    fade_out(out, 0.02f);
    return out;
}

std::vector<float> SoundArt::heard_afar(const std::vector<float>& shot, uint64_t seed) {
    // Far off the crack is gone: two low passes, a late echo off the fields and a little air.
    RandomNumberGenerator rng(seed);
    std::vector<float> out = shot;
    out.resize(out.size() + size_t(0.35f * float(RATE)), 0.0f);
    low_pass(out, 1100.0f);
    low_pass(out, 1100.0f);
    std::vector<float> echo = out;
    mix(out, echo, 0.35f, size_t(0.16f * float(RATE)));
    mix(out, enveloped_noise(rng, 0.5f, 0.03f, 0.18f, 200.0f, 900.0f), 0.02f, size_t(0.02f * float(RATE)));
    fade_out(out, 0.1f);
    return out;
}

std::vector<float> SoundArt::bolt_clack(uint64_t seed) {
    RandomNumberGenerator rng(seed);
    std::vector<float> out = silence(0.36f);
    ring(out, rng, 0.0f, 2350.0f, 1.0f);   // handle up and back
    ring(out, rng, 0.17f, 2900.0f, 0.9f);  // forward and locked
    high_pass(out, 600.0f);
    fade_out(out, 0.03f);
    return out;
}

std::vector<float> SoundArt::whistle(uint64_t seed) {
    RandomNumberGenerator rng(seed);
    std::vector<float> out = silence(1.12f);
    struct Blast {
        float start, length, hz;
    };
    const Blast blasts[] = {{0.0f, 0.34f, 2380.0f}, {0.43f, 0.64f, 2830.0f}};
    for (const Blast& b : blasts) {
        const size_t from = size_t(b.start * float(RATE));
        const size_t n = size_t(b.length * float(RATE));
        std::vector<float> breath = noise(rng, n);
        high_pass(breath, 3000.0f);
        float phase = 0.0f;
        for (size_t i = 0; i < n && from + i < out.size(); ++i) {
            const float t = float(i) / float(RATE);
            // The pea's trill: a fast, fairly deep wobble of the pitch and a little of the level.
            const float trill = std::sin(TWO_PI * 27.0f * t);
            phase += TWO_PI * b.hz * (1.0f + 0.035f * trill) / float(RATE);
            const float edge = std::min({1.0f, t / 0.015f, (b.length - t) / 0.04f});
            const float tone = std::sin(phase) + 0.18f * std::sin(2.0f * phase);
            out[from + i] += std::max(0.0f, edge) * ((0.85f + 0.15f * trill) * tone + 0.08f * breath[i]);
        }
    }
    fade_out(out, 0.02f);
    return out;
}

std::map<std::string, std::vector<uint8_t>> SoundArt::all() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (int i = 0; i < 5; ++i)
        files[combat::GunEffects::ROUNDS[i]] = wav(machine_gun_shot(4101 + uint64_t(i), i));
    files[combat::GunEffects::RIFLE_REPORT] = wav(rifle_crack(4201));
    files[combat::GunEffects::TANK_REPORT] = wav(blast(4301, 2.0f));
    files[combat::GunEffects::GRENADE_REPORT] = wav(blast(4302, 1.0f));
    files[combat::GunEffects::MORTAR_REPORT] = wav(mortar_launch(4401));
    files[combat::Runner::RIFLE_REPORT] = wav(rifle_crack(4202, 0.82f));
    files[combat::Runner::REVOLVER_REPORT] = wav(pistol_snap(4501, 1.0f));
    files[combat::Runner::LUGER_REPORT] = wav(pistol_snap(4502, 1.5f));
    files[combat::Runner::MG_REPORT] = wav(machine_gun_rattle(4601));
    files[combat::Runner::BOLT] = wav(bolt_clack(4701));
    // The Vickers: the machine-gun report of its own seed, the slower heavier variant.
    files["assets/qrv/sfx/vickers_01.wav"] = wav(machine_gun_shot(4801, 3));
    // The MP 18: the lightest machine-gun report, of its own seed.
    files["assets/qrv/sfx/mp18_shot.wav"] = wav(machine_gun_shot(4901, 0));
    // The trials' attack whistle.
    files[trials::FieldBattle::WHISTLE] = wav(whistle(5001));
    // The shading lab's pistol and the zombie field's report bank: each weapon's own shot, then
    // the same shot duller from beside and muffled from afar.
    files[zombies::ReportBank::COLT_REPORT] = wav(pistol_snap(5101, 1.12f));
    // The zombie field's hits: wet thuds with a crack, lighter to heavier.
    for (const auto& [path, weight] : zombies::ReportBank::IMPACTS)
        files[path] = wav(wet_thud(5401 + uint64_t(weight * 10.0f), weight));
    using models::Gear;
    for (int64_t weapon = 0; weapon < Gear::WEAPON_COUNT; ++weapon) {
        if (!zombies::ReportBank::fires(weapon)) continue;
        const std::vector<float> shot = weapon_report(weapon);
        using D = zombies::ReportBank::Distance;
        files[zombies::ReportBank::path(weapon, D::FIRST_PERSON)] = wav(shot);
        files[zombies::ReportBank::path(weapon, D::THIRD_PERSON)] = wav(heard_beside(shot));
        files[zombies::ReportBank::path(weapon, D::DISTANT)] = wav(heard_afar(shot, 5201 + uint64_t(weapon)));
    }
    return files;
}

}  // namespace qrv::forge
