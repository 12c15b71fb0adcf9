/*
 * Opens the folder itself and flushes it with fsync, taking an empty path as the current folder.
 */
#include "engine/io/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace qrv {

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace qrv
