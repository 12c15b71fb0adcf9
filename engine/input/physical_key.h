#pragma once
// The key code a key position has on a US keyboard, whatever layout is active: levels and labs bind
// their keys by position ("the physical key E" stays put on an AZERTY keyboard). Codes are the engine's
// Key values, which are SDL's key codes.
#include <cstdint>

namespace qrv {

// 0 for an unknown or out-of-range scan code.
int32_t physical_keycode_from_scancode(int32_t scancode);

}  // namespace qrv
