#include "game/rig/rig_pictures.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/content.h"

namespace qrv::rig {

namespace {

struct Entry {
    std::shared_ptr<const Image> image;
    std::shared_ptr<ImageTexture> texture;
    bool placeholder = false;
};

struct Store {
    std::mutex lock;
    std::optional<Content> content;
    std::filesystem::path folder;  // empty: the game's content folder
    std::map<std::string, Entry, std::less<>> entries;

    Content& mounted() {
        if (!content) {
            content.emplace();
            std::filesystem::path where = folder.empty() ? Content::default_content_dir() : folder;
            FileStatus status = content->mount_folder(where);
            if (!status.ok())
                log_warning("Content folder %s could not be opened: %s", where.string().c_str(),
                            status.message.c_str());
        }
        return *content;
    }

    void forget(const std::filesystem::path& next) {
        entries.clear();
        content.reset();
        folder = next;
    }

    Entry& get(std::string_view path) {
        auto it = entries.find(path);
        if (it != entries.end()) return it->second;
        Entry entry;
        auto decoded = std::make_shared<Image>();
        FileBytes bytes = mounted().read(path, RigPictures::MAX_FILE_BYTES);
        if (!bytes.ok()) {
            log_warning("Picture %.*s could not be read (%s); a transparent placeholder is drawn instead",
                        int(path.size()), path.data(), bytes.status.message.c_str());
        } else if (!decoded->load_png_from_buffer(bytes.bytes) || decoded->is_empty()) {
            log_warning("Picture %.*s is not a readable PNG; a transparent placeholder is drawn instead",
                        int(path.size()), path.data());
        } else {
            if (decoded->get_format() != Image::Format::RGBA8) decoded->convert(Image::Format::RGBA8);
            entry.image = decoded;
        }
        if (!entry.image) {
            entry.image = std::make_shared<Image>(RigPictures::PLACEHOLDER_SIZE.x,
                                                  RigPictures::PLACEHOLDER_SIZE.y, Image::Format::RGBA8);
            entry.placeholder = true;
        }
        entry.texture = ImageTexture::create_from_image(*entry.image);
        return entries.emplace(std::string(path), std::move(entry)).first->second;
    }
};

// Never destroyed: the content library it holds may already be shut down when the process ends.
Store& store() {
    static Store* s = new Store;
    return *s;
}

}  // namespace

std::shared_ptr<const Image> RigPictures::image(std::string_view path) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.get(path).image;
}

std::shared_ptr<ImageTexture> RigPictures::texture(std::string_view path) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.get(path).texture;
}

Vector2i RigPictures::size(std::string_view path) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.get(path).image->get_size();
}

bool RigPictures::is_placeholder(std::string_view path) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.get(path).placeholder;
}

void RigPictures::set_content_dir(const std::filesystem::path& folder) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.forget(folder);
}

void RigPictures::reset() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.forget({});
}

}  // namespace qrv::rig
