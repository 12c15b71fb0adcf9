#pragma once
// RIFF/WAVE reader for the sounds the game ships and the ones packs bring: integer PCM, 8 or 16 bits, mono or
// stereo (plain or WAVE_FORMAT_EXTENSIBLE headers). Every size field is checked against the bytes actually
// present, so a cut or forged file gives an error text, never a read past the end.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/audio_stream.h"

namespace qrv {

class Content;

class WavDecoder {
  public:
    struct [[nodiscard]] Result {
        std::shared_ptr<AudioStream> stream;  // null on failure
        std::string error;                    // English, for the operator's log
        bool ok() const { return stream != nullptr; }
    };

    static Result decode(std::span<const uint8_t> bytes);
    // Reads and decodes a content file ("assets/qrv/sfx/bolt.wav"); the stream remembers its path and
    // an error names it.
    static Result load(const Content& content, std::string_view path);

    // Sound files larger than this are refused before reading.
    static constexpr size_t MAX_FILE_BYTES = size_t(32) << 20;
};

}  // namespace qrv
