/*
 * Checks that a scan code, which names a key's position, maps to the key code that position has on
 * a US keyboard, whatever layout is in use.
 */
#include "engine/input/physical_key.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

using namespace qrv;

TEST(PhysicalKey, ScanCodesGiveUsLayoutCodes) {
    // The scan codes are plain ints so that the table can hold values outside the enum's range. −3
    // and SDL_NUM_SCANCODES, one past the last code, must give 0 just like UNKNOWN.
    const std::pair<int, int32_t> cases[] = {
        {SDL_SCANCODE_A, SDLK_a},
        {SDL_SCANCODE_E, SDLK_e},
        {SDL_SCANCODE_Q, SDLK_q},  // 'A' on an AZERTY keyboard: still Q by position
        {SDL_SCANCODE_Z, SDLK_z},
        {SDL_SCANCODE_1, SDLK_1},
        {SDL_SCANCODE_9, SDLK_9},
        {SDL_SCANCODE_0, SDLK_0},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
        {SDL_SCANCODE_RETURN, SDLK_RETURN},
        {SDL_SCANCODE_TAB, SDLK_TAB},
        {SDL_SCANCODE_SPACE, SDLK_SPACE},
        {SDL_SCANCODE_SLASH, SDLK_SLASH},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE},
        {SDL_SCANCODE_NONUSHASH, SDLK_BACKSLASH},
        {SDL_SCANCODE_DELETE, SDLK_DELETE},
        {SDL_SCANCODE_F1, SDLK_F1},
        {SDL_SCANCODE_LEFT, SDLK_LEFT},
        {SDL_SCANCODE_KP_1, SDLK_KP_1},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
        {SDL_SCANCODE_UNKNOWN, 0},
        {-3, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (auto [scancode, key] : cases)
        EXPECT_EQ(physical_keycode_from_scancode(scancode), key) << scancode;
}
