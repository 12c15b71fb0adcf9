// The animation lab's clip libraries on disk: one file per skin in the data folder's
// "animation_lab", read on a skin's first selection and on "Загрузить", written whole on "Сохранить"
// through a temporary beside it; and the older British rifle and machine-gun libraries, taken over
// for the British skin until it has a file of its own.
#include <cstdio>

#include "engine/io/files.h"
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/ui/label.h"
#include "game/labs/animation_lab.h"
#include "game/labs/clip_library_file.h"
#include "game/rig/clips.h"
#include "game/rig/rig.h"

namespace qrv::labs {

namespace fs = std::filesystem;

namespace {

// Callers build the whole stem first, any "_manual" or ".next" included, so the extension always
// comes last.
std::string file_name(std::string_view stem) {
    return std::string(stem) + std::string(ClipLibraryFile::EXTENSION);
}

}  // namespace

fs::path AnimationLab::library_path() const {
    return storage_directory / file_name(rig::Rig::SKIN_IDS[size_t(skin)]);
}

// Tries the skin's own file first, then, for MANUAL_ENFIELD alone, the older pair when that gave
// nothing. An empty result leaves the lab's current library as it was; the caller decides what to
// do then.
std::optional<rig::ClipLibrary> AnimationLab::read_library(bool show_missing) {
    const fs::path path = library_path();
    const bool exists = file_exists(path);
    std::optional<rig::ClipLibrary> read;
    if (exists) read = load_library_file(path);
    if (!read && skin == rig::Rig::MANUAL_ENFIELD && has_legacy_british_library()) read = read_legacy_british_library();
    if (!read) {
        // A message already shown (an older library that did not fit) stays.
        if (show_missing && !exists && message().empty()) status->set_text(std::string(NO_SAVED_CLIPS));
        return std::nullopt;
    }
    // Whatever the source, a library passes through all of these steps before it is returned, so
    // the older pair gets the same additions as a skin's own file. Nothing is written here: the
    // file on disk changes only with the next save.
    rig::Clips::add_enfield_stances(*read, *rig);
    rig::Clips::add_qrv_rifle_clips(*read, *rig);
    rig::Clips::add_class_reloads(*read, *rig);
    rig::Clips::add_prone_mg(*read, *rig);
    rig::Clips::add_item_throws(*read, *rig);
    add_unarmed_run(*read);
    return read;
}

// An unreadable file, one that does not decode and one whose clips do not fit the current rig all
// end the same way: INCOMPATIBLE in the status line and an empty result.
std::optional<rig::ClipLibrary> AnimationLab::load_library_file(const fs::path& path) {
    // Read fresh every time: the file may have changed since the last look.
    FileBytes bytes = read_file(path, ClipLibraryFile::MAX_BYTES);
    std::optional<rig::ClipLibrary> library;
    if (bytes.ok()) library = ClipLibraryFile::decode(bytes.text());
    if (library && rig::Clips::compatible(*library, *rig)) return library;
    status->set_text(std::string(INCOMPATIBLE));
    return std::nullopt;
}

// The "_manual" file wins over the plain one. The plain path is returned without a check, so
// callers still have to test that it exists.
fs::path AnimationLab::legacy_british_path(bool rifle) const {
    const std::string stem = rifle ? "enfield" : "lewis";
    const fs::path manual = storage_directory / file_name(stem + "_manual");
    return file_exists(manual) ? manual : storage_directory / file_name(stem);
}

bool AnimationLab::has_legacy_british_library() const {
    return file_exists(legacy_british_path(true)) || file_exists(legacy_british_path(false));
}

// A missing file gives an empty result with no message, since either half of the pair may be
// absent; a file that is there but does not load reports itself through load_library_file.
std::optional<rig::ClipLibrary> AnimationLab::load_legacy_british_library(bool rifle) {
    const fs::path path = legacy_british_path(rifle);
    if (!file_exists(path)) return std::nullopt;
    std::optional<rig::ClipLibrary> library = load_library_file(path);
    // A plain-stem library was made on the cut-sheet rig.
    if (library && path.stem().string().find("_manual") == std::string::npos)
        rig::Clips::rebase_british_positions(*library, *rig, rifle);
    return library;
}

// Gives a machine-gun clip an id that is free in base: "clip_reload" becomes "clip_lewis_reload",
// and if that is taken, "clip_lewis_reload_2", then "_3" and so on. An empty string means none was
// free.
std::string AnimationLab::merged_id(const rig::ClipLibrary& base, std::string_view id) {
    std::string_view tail = id;
    if (tail.substr(0, 5) == "clip_") tail.remove_prefix(5);
    const std::string stem = "clip_lewis_" + std::string(tail);
    if (!base.has(stem)) return stem;
    // No library holds more clips than this, so a free suffix lies within it.
    for (int n = 2; n <= MAX_CLIPS + 1; ++n) {
        std::string candidate = stem + "_" + std::to_string(n);
        if (!base.has(candidate)) return candidate;
    }
    return {};
}

// The rifle library is the base and keeps its ids; the machine-gun clips are merged into it. With
// the machine gun alone the base is the default clips, so the result is empty only when neither
// file loads.
std::optional<rig::ClipLibrary> AnimationLab::read_legacy_british_library() {
    std::optional<rig::ClipLibrary> rifle = load_legacy_british_library(true);
    std::optional<rig::ClipLibrary> machine_gun = load_legacy_british_library(false);
    if (!machine_gun) return rifle;
    rig::ClipLibrary base = rifle ? std::move(*rifle) : rig::Clips::defaults(*rig);
    for (const auto& [id, clip] : *machine_gun) {
        // same_id points into base, so it is used up before base.set changes the library below. An
        // unknown id is added as it is, an identical clip is skipped, and a differing clip goes in
        // under a new id.
        const rig::RigClip* same_id = base.find(id);
        if (!same_id) {
            base.set(id, clip);
            continue;
        }
        if (rig::Clips::same_clip(*same_id, clip)) continue;
        if (base.size() >= size_t(MAX_CLIPS)) break;
        const std::string free_id = merged_id(base, id);
        if (free_id.empty() || !ClipLibraryFile::plain_id(free_id)) continue;
        base.set(free_id, clip);
    }
    return base;
}

// The dirty flag is cleared only after the write has succeeded, so a failed save still counts as
// unsaved changes.
bool AnimationLab::save_library() {
    if (!library) return false;
    const fs::path path = library_path();
    const fs::path temp =
        storage_directory / file_name(std::string(rig::Rig::SKIN_IDS[size_t(skin)]) + ".next");
    // Removes whatever a broken write left in the temporary. The result is ignored because the
    // file may not exist yet, for example when the folder could not be made.
    auto fail = [&](const std::string& reason) {
        (void)remove_file(temp);
        status->set_text("Не удалось сохранить клипы (" + reason + ").");
        return false;
    };
    FileStatus made = make_folders(storage_directory);
    if (!made.ok()) return fail(made.message);
    const std::string text = ClipLibraryFile::encode(*library);
    // Checked before the write, so a library that cannot be encoded leaves the file on disk
    // untouched.
    if (text.empty()) return fail("библиотеку нельзя записать в файл");
    FileStatus written =
        write_atomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), temp);
    if (!written.ok()) return fail(written.message);
    dirty[skin] = false;
    status->set_text(std::string(SAVED) + path.filename().string());
    return true;
}

// Unsaved changes are put to the user first. The callback holds only this, so load_library works
// on the skin that is current when the answer comes.
void AnimationLab::request_load() {
    if (dirty[skin]) {
        confirm(std::string(CONFIRM_LOAD), [this] { load_library(); });
        return;
    }
    load_library();
}

// The file is read before anything is touched, so a failed read leaves clips and playback as they
// were. Playback is then stopped and motion cleared before the old clips are overwritten, and the
// library pointer is set to the new entry before the list is filled from it.
void AnimationLab::load_library() {
    std::optional<rig::ClipLibrary> read = read_library(true);
    if (!read) return;
    stop();
    detach_qrv_limbs();
    restore_free_hand();
    motion = nullptr;
    libraries[skin] = std::move(*read);
    library = &libraries.at(skin);
    dirty[skin] = false;
    populate_clips(default_clip());
    status->set_text(std::string(LOADED));
}

void AnimationLab::open_folder() {
    FileStatus made = make_folders(storage_directory);
    if (!made.ok()) return;
    // With an error_code, fs::absolute reports a failure here instead of throwing.
    std::error_code error;
    const fs::path folder = fs::absolute(storage_directory, error);
    // Only the lab's own folder, as an absolute path, handed straight to the system's opener.
    if (error || !system || !system->open_with_handler(folder.lexically_normal().string()))
        status->set_text("Не удалось открыть папку " + storage_directory.string() + ".");
}

// Saves first and then sends the bytes read back from the file, so the download matches what is on
// disk. A failed save has already set its own message.
void AnimationLab::download_library() {
    if (!web || !save_library()) return;
    FileBytes saved = read_file(library_path(), ClipLibraryFile::MAX_BYTES);
    if (!saved.ok()) {
        status->set_text("Не удалось сохранить клипы (" + saved.status.message + ").");
        return;
    }
    if (!web->download(library_path().filename().string(), saved.bytes, "application/json"))
        status->set_text("Браузер не принял загрузку " + library_path().filename().string() + ".");
}

}  // namespace qrv::labs
