// Builds a game pack from a content folder and prints what the release manifest needs of it:
//   quorvel-pack CONTENT_FOLDER OUTPUT.pck
// prints "size <bytes>" and "sha256 <64 hex digits>" on two lines. The same folder always gives the
// same pack, byte for byte.
#include <cinttypes>
#include <cstdio>

#include "engine/platform/game_pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONTENT_FOLDER OUTPUT.pck\n", argv[0]);
        return 2;
    }
    qrv::GamePack::Built built = qrv::GamePack::build(argv[1], argv[2]);
    if (!built.ok()) {
        std::fprintf(stderr, "Cannot build the pack: %s\n", built.status.message.c_str());
        return 1;
    }
    std::printf("size %" PRIu64 "\nsha256 %s\n", built.size_bytes, built.sha256.c_str());
    return 0;
}
