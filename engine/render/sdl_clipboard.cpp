/*
 * Moves text between the engine and SDL's clipboard, freeing SDL's buffer once its text is copied
 * out.
 */
#include "engine/render/sdl_clipboard.h"

#include <SDL2/SDL.h>

namespace qrv {

bool SdlClipboard::set_text(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::string SdlClipboard::get_text() const {
    char* raw = SDL_GetClipboardText();
    if (!raw) return {};
    std::string text(raw);
    SDL_free(raw);
    return text;
}

}  // namespace qrv
