/*
 * Maps the Gui's cursor shapes to SDL's system cursors, creating each one on first use and reusing
 * it afterwards.
 */
#include "engine/ui/sdl_cursor.h"

#include <SDL2/SDL.h>

#include <array>

namespace qrv {

namespace {

// Several shapes share one system cursor, such as DRAG and MOVE. CAN_DROP, HELP and unlisted
// values fall back to the arrow.
SDL_SystemCursor system_cursor(Control::CursorShape s) {
    using C = Control::CursorShape;
    switch (s) {
        case C::IBEAM:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case C::POINTING_HAND:
            return SDL_SYSTEM_CURSOR_HAND;
        case C::CROSS:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case C::WAIT:
            return SDL_SYSTEM_CURSOR_WAIT;
        case C::BUSY:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        case C::DRAG:
        case C::MOVE:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case C::FORBIDDEN:
            return SDL_SYSTEM_CURSOR_NO;
        case C::VSIZE:
        case C::VSPLIT:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case C::HSIZE:
        case C::HSPLIT:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case C::BDIAGSIZE:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case C::FDIAGSIZE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case C::ARROW:
        case C::CAN_DROP:
        case C::HELP:
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

}  // namespace

void SdlCursor::apply(Control::CursorShape shape) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // One cursor per shape for the process's life (SDL frees them at quit).
    static std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> made{};
    const SDL_SystemCursor id = system_cursor(shape);
    // A failed creation leaves the entry null: the pointer stays as it was and the next call tries
    // again.
    if (!made[size_t(id)]) made[size_t(id)] = SDL_CreateSystemCursor(id);
    if (made[size_t(id)]) SDL_SetCursor(made[size_t(id)]);
}

}  // namespace qrv
