#pragma once
// The battle's sounds, synthesised from seeded noise and oscillators with envelopes: mono, 44.1 kHz,
// 16-bit, peaks at -1 dBFS. The same seeds give the same files every run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrv::forge {

class SoundArt {
  public:
    SoundArt() = delete;

    static constexpr int RATE = 44100;

    // Content path -> WAV bytes.
    static std::map<std::string, std::vector<uint8_t>> all();

    // Samples in [-1, 1] brought to a -1 dBFS peak and written as a 16-bit mono WAV file.
    static std::vector<uint8_t> wav(const std::vector<float>& samples);
    // A rifle: a sharp noise crack, a low thump and a reflected tail.
    // `body` below 1 for a deeper, rounder report.
    static std::vector<float> rifle_crack(uint64_t seed, float body = 1.0f);
    // A machine-gun shot: the same, shorter and drier; `variant` shifts pitch and colour a little.
    static std::vector<float> machine_gun_shot(uint64_t seed, int variant);
    // A heavy blast: a noisy burst over a long low rumble; `weight` 1 for a grenade, 2 for a shell.
    static std::vector<float> blast(uint64_t seed, float weight);
    // A mortar leaving its tube: a hollow low thump and a short hiss.
    static std::vector<float> mortar_launch(uint64_t seed);
    // A pistol: a higher, drier snap with almost no tail; `pitch` above 1 for a smaller calibre.
    static std::vector<float> pistol_snap(uint64_t seed, float pitch);
    // A heavy machine gun's shot: a short crack over the clatter of its lock working.
    static std::vector<float> machine_gun_rattle(uint64_t seed);
    // A shotgun: a broad crack over a deep ringing thump and a long tail; `weight` above 1 for a
    // heavier boom.
    static std::vector<float> shotgun_boom(uint64_t seed, float weight);
    // A hit on a zombie: a wet low thud with a short crack; `weight` above 1 for a heavier one.
    static std::vector<float> wet_thud(uint64_t seed, float weight);
    // The first-person report of an arsenal weapon (a `Gear` id); empty for the spade.
    static std::vector<float> weapon_report(int64_t weapon);
    // A report heard from beside the shooter: a little duller.
    static std::vector<float> heard_beside(const std::vector<float>& shot);
    // A report heard from afar: low-passed, with a late echo.
    static std::vector<float> heard_afar(const std::vector<float>& shot, uint64_t seed);
    // A rifle bolt worked: two ringing metallic clicks, back and home.
    static std::vector<float> bolt_clack(uint64_t seed);
    // An officer's whistle: a short and a long blast on two tones, each trilled by the pea, over a
    // little breath.
    static std::vector<float> whistle(uint64_t seed);
};

}  // namespace qrv::forge
