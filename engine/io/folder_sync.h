#pragma once
// Makes a finished write in a folder durable: on a desktop the folder's entries reach the disk (the
// rename of an atomic write); in the browser the per-user folder is copied to IndexedDB.
#include <filesystem>

namespace qrv {

// A folder that cannot be opened or synced only loses the durability, never the write.
void sync_folder(const std::filesystem::path& folder);

}  // namespace qrv
