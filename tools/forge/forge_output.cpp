/*
 * Holds finished bytes by content path, a later add replacing an earlier one, and writes them out
 * in path order.
 */
#include "tools/forge/forge_output.h"

#include <cstdio>

#include "engine/io/files.h"

namespace qrv::forge {

void ForgeOutput::add_png(const std::string& path, const Image& image) {
    // Encoding happens here, so later changes to the image don't reach the stored file.
    files_[path] = image.save_png_to_buffer();
}

void ForgeOutput::add_bytes(const std::string& path, std::vector<uint8_t> bytes) {
    files_[path] = std::move(bytes);
}

bool ForgeOutput::write(const std::filesystem::path& root) const {
    bool ok = true;
    for (const auto& [path, bytes] : files_) {
        std::filesystem::path target = root / path;
        FileBytes old = read_file(target, bytes.size());
        if (old.ok() && old.bytes == bytes) continue;
        FileStatus made = make_folders(target.parent_path());
        // A folder failure is carried on as the status, so its own message gets printed.
        FileStatus status = made.ok() ? write_atomically(target, bytes) : made;
        if (!status.ok()) {
            std::fprintf(stderr, "forge: %s: %s\n", target.string().c_str(), status.message.c_str());
            // The loop goes on, so one run reports every file that fails.
            ok = false;
        }
    }
    return ok;
}

}  // namespace qrv::forge
