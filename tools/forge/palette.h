#pragma once
// The art's materials: small colour ramps, darkest first, one per material. Every painted pixel
// names a material and a step; the light comes from the upper left.
#include <array>
#include <cstdint>

#include "engine/core/color.h"

namespace qrv::forge {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb hex(uint32_t v) {
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

enum class Mat : uint8_t {
    NONE,
    KHAKI,           // British wool
    PUTTEE,          // wrapped leg bands
    BRODIE,          // helmet steel, painted
    CAP,             // service cap
    FIELD_GREY,      // German wool
    PICKEL_LEATHER,  // spiked helmet shell
    BRASS,
    LEATHER,  // webbing, boots, slings
    SKIN,
    WOOD,        // stocks, handles
    STEEL,       // blued steel
    GREY_STEEL,  // painted grenade heads, water jackets
    ENAMEL,      // the tea mug
    TEA,
    RED,     // the dressing pouch's cross
    CANVAS,  // the dressing pouch
    MUD,      // churned ground, clods, crater rims
    SACKING,  // filled sandbags
    EARTH,    // wet clods thrown up by a blast
    OLIVE,    // army paint of the olive fuel barrels
    SAND,     // dry beach sand
    STONE,    // quay setts, kerbs and pedestals
    TIMBER,   // sun-bleached deck planks and wagon boards
    SEA,      // grey-green sea water
    BRICK,    // warehouse walls
    RUST,     // red-lead paint on crane iron
    FROND,    // palm leaves
    BARK,     // palm trunks
    COUNT,
};

struct Ramp {
    std::array<Rgb, 4> steps;
    uint8_t count;
};

// Steps: 0 darkest. Three-step ramps leave the fourth unused.
constexpr Ramp ramp_of(Mat m) {
    switch (m) {
        case Mat::KHAKI:
            return {{hex(0x3b3520), hex(0x5e5532), hex(0x857a48), hex(0xa89c63)}, 4};
        case Mat::PUTTEE:
            return {{hex(0x3b3822), hex(0x4f4a30), hex(0x6f6842), hex(0x878056)}, 4};
        case Mat::BRODIE:
            return {{hex(0x3a3a2a), hex(0x55553b), hex(0x72714f), {}}, 3};
        case Mat::CAP:
            return {{hex(0x2f2a18), hex(0x4b4428), hex(0x6b6239), {}}, 3};
        case Mat::FIELD_GREY:
            return {{hex(0x2f332c), hex(0x4a5046), hex(0x68705f), hex(0x8a9180)}, 4};
        case Mat::PICKEL_LEATHER:
            return {{hex(0x100f0e), hex(0x1e1c1a), hex(0x34302b), {}}, 3};
        case Mat::BRASS:
            return {{hex(0x5a4418), hex(0x8a6a2a), hex(0xc49a45), {}}, 3};
        case Mat::LEATHER:
            return {{hex(0x2b1d12), hex(0x4a3220), hex(0x6b4e2e), hex(0x8c6a40)}, 4};
        case Mat::SKIN:
            return {{hex(0x121200), hex(0x865d20), hex(0xcb974d), hex(0xf7dc7e)}, 4};
        case Mat::WOOD:
            return {{hex(0x3a2414), hex(0x5e3a1e), hex(0x7a4b28), hex(0xa06a3c)}, 4};
        case Mat::STEEL:
            return {{hex(0x1c1f24), hex(0x3b3f45), hex(0x5d636b), hex(0x8a9099)}, 4};
        case Mat::GREY_STEEL:
            return {{hex(0x2e332e), hex(0x4a524a), hex(0x6a746a), hex(0x8d978c)}, 4};
        case Mat::ENAMEL:
            return {{hex(0x8f948c), hex(0xbfc4b8), hex(0xe4ece0), {}}, 3};
        case Mat::TEA:
            return {{hex(0x3a2210), hex(0x5e3a1e), hex(0x7a4b28), {}}, 3};
        case Mat::RED:
            return {{hex(0x6e1c14), hex(0xa12a1c), hex(0xd0442c), {}}, 3};
        case Mat::CANVAS:
            return {{hex(0x6b6440), hex(0x9a9266), hex(0xc4bc8c), hex(0xdcd6aa)}, 4};
        case Mat::MUD:
            return {{hex(0x2e2b1e), hex(0x4a4630), hex(0x656344), hex(0x7d7a55)}, 4};
        case Mat::EARTH:
            return {{hex(0x2a2218), hex(0x44382a), hex(0x5e4e38), hex(0x7a6648)}, 4};
        case Mat::OLIVE:
            return {{hex(0x3c4a26), hex(0x56682f), hex(0x74873d), hex(0x93a650)}, 4};
        case Mat::SAND:
            return {{hex(0x8f7b50), hex(0xb49d68), hex(0xcfb985), hex(0xe4d3a2)}, 4};
        case Mat::STONE:
            return {{hex(0x4f4b42), hex(0x6c675a), hex(0x8a8472), hex(0xa7a08a)}, 4};
        case Mat::TIMBER:
            return {{hex(0x4a3a28), hex(0x6e5a3e), hex(0x8e7852), hex(0xad9669)}, 4};
        case Mat::SEA:
            return {{hex(0x2e4a4f), hex(0x3f6468), hex(0x5f8a86), hex(0x86aea4)}, 4};
        case Mat::BRICK:
            return {{hex(0x4e2519), hex(0x733626), hex(0x924a32), hex(0xad6446)}, 4};
        case Mat::RUST:
            return {{hex(0x45231a), hex(0x6b3524), hex(0x8c4a2f), hex(0xa8633f)}, 4};
        case Mat::FROND:
            return {{hex(0x2c3a1c), hex(0x3c4a26), hex(0x56682f), hex(0x74873d)}, 4};
        case Mat::BARK:
            return {{hex(0x3e3222), hex(0x5a4a32), hex(0x7a6646), hex(0x94805a)}, 4};
        case Mat::SACKING:
            return {{hex(0x4a4028), hex(0x6e6140), hex(0x8f815a), hex(0xad9f74)}, 4};
        default:
            return {{hex(0), hex(0), hex(0), hex(0)}, 1};
    }
}

// The outline around a material: its darkest step darkened further, never pure black.
constexpr Rgb outline_of(Mat m) {
    Rgb d = ramp_of(m).steps[0];
    auto dim = [](uint8_t c) { return uint8_t(int(c) * 3 / 5 + 6); };
    return {dim(d.r), dim(d.g), dim(d.b)};
}

inline Color to_color(Rgb c) {
    return Color(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f);
}

}  // namespace qrv::forge
