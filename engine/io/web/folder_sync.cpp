// The browser keeps the per-user folder in memory, mounted over IndexedDB by the page: after each
// write the page copies it to IndexedDB (one copy at a time; writes during a copy ask for one more).
#include "engine/io/folder_sync.h"

#include <emscripten.h>

namespace qrv {

void sync_folder(const std::filesystem::path& folder) {
    EM_ASM({
        if (typeof Module.qrvSyncUserData === "function") Module.qrvSyncUserData();
    });
}

}  // namespace qrv
