/*
 * Loads pictures by path and keeps the pixels and texture of each for the life of the store. The
 * public lookups take the lock and go through get, which decodes a picture on its first request
 * and answers from the map afterwards. Bytes come from the borrowed content if there is one,
 * otherwise from a folder that is mounted on the first read. Two further maps lead from a
 * texture's id back to its path and from a region to its cut texture.
 */
#include "game/rig/rig_pictures.h"

#include "engine/core/log.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/game_content.h"

namespace qrv::rig {

RigPictures::RigPictures(std::filesystem::path content_dir) : folder_(std::move(content_dir)) {}

RigPictures::RigPictures(const Content& content) : source_(&content) {}

RigPictures::~RigPictures() = default;

RigPictures& RigPictures::of(SceneTree& tree) {
    if (RigPictures* found = tree.find_owned<RigPictures>()) return *found;
    RigPictures& made = tree.owned<RigPictures>();
    // The source is set before the new store is handed out; a read without it would make mounted
    // open the default folder instead.
    made.source_ = &shell::GameContent::of(tree);
    return made;
}

RigPictures& RigPictures::of(Game& game) {
    return of(game.tree());
}

RigPictures* RigPictures::of(const Node& node) {
    SceneTree* tree = node.get_tree();
    return tree ? &of(*tree) : nullptr;
}

void RigPictures::show(Sprite2D& sprite, std::string_view path) {
    // The closure keeps its own copy of the path, because it runs again on later tree entries,
    // when the caller's string view may no longer be valid.
    auto dress = [&sprite, path = std::string(path)] {
        if (RigPictures* pictures = of(sprite)) sprite.set_texture(pictures->texture(path));
    };
    dress();
    sprite.tree_entered.connect(&sprite, dress);
}

const Content& RigPictures::mounted() {
    if (source_) return *source_;
    if (!content_) {
        // The content is created before the mount is tried, so a failed mount is logged once and
        // not tried again: later reads go to the same content.
        content_.emplace();
        std::filesystem::path where = folder_.empty() ? Content::default_content_dir() : folder_;
        FileStatus status = content_->mount_folder(where);
        if (!status.ok())
            log_warning("Content folder %s could not be opened: %s", where.string().c_str(),
                        status.message.c_str());
    }
    return *content_;
}

// The caller must hold lock_; the mutex is not recursive, so locking here as well would deadlock.
// The returned reference stays valid while other pictures are added, since a map does not move its
// elements.
RigPictures::Entry& RigPictures::get(std::string_view path) {
    auto it = entries_.find(path);
    if (it != entries_.end()) return it->second;
    Entry entry;
    auto decoded = std::make_shared<Image>();
    FileBytes bytes = mounted().read(path, MAX_FILE_BYTES);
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
    // Both failure branches leave the image null and meet here. The placeholder is stored like a
    // real picture, so a bad path is neither read nor logged a second time.
    if (!entry.image) {
        entry.image = std::make_shared<Image>(PLACEHOLDER_SIZE.x, PLACEHOLDER_SIZE.y, Image::Format::RGBA8);
        entry.placeholder = true;
    }
    entry.texture = ImageTexture::create_from_image(*entry.image);
    // Placeholders are registered too, so path_of also finds the path of a picture that failed to
    // load.
    paths_.emplace(entry.texture->rid(), std::string(path));
    return entries_.emplace(std::string(path), std::move(entry)).first->second;
}

std::shared_ptr<const Image> RigPictures::image(std::string_view path) {
    std::lock_guard guard(lock_);
    return get(path).image;
}

std::shared_ptr<ImageTexture> RigPictures::texture(std::string_view path) {
    std::lock_guard guard(lock_);
    return get(path).texture;
}

Vector2i RigPictures::size(std::string_view path) {
    std::lock_guard guard(lock_);
    return get(path).image->get_size();
}

bool RigPictures::is_placeholder(std::string_view path) {
    std::lock_guard guard(lock_);
    return get(path).placeholder;
}

bool RigPictures::exists(std::string_view path) {
    std::lock_guard guard(lock_);
    return entries_.count(path) ? !entries_.find(path)->second.placeholder : mounted().exists(path);
}

std::string RigPictures::path_of(const Texture2D* texture) {
    if (!texture) return {};
    std::lock_guard guard(lock_);
    auto it = paths_.find(texture->rid());
    return it == paths_.end() ? std::string() : it->second;
}

std::shared_ptr<Texture2D> RigPictures::cut(std::string_view path, Rect2i region, std::optional<Vector2i> cleared) {
    std::lock_guard guard(lock_);
    // The flag is part of the key because a cut without a cleared pixel also stores 0, 0; without
    // it, that cut and one clearing pixel (0, 0) would share an entry.
    CutKey key{std::string(path), region.position.x, region.position.y, region.size.x, region.size.y,
               cleared.has_value(), cleared ? cleared->x : 0, cleared ? cleared->y : 0};
    if (auto it = cuts_.find(key); it != cuts_.end()) return it->second;
    Image piece = get(path).image->get_region(region);
    // An empty cut becomes a single pixel, so there is still an image to make a texture from.
    if (piece.is_empty()) piece = Image(1, 1, Image::Format::RGBA8);
    if (cleared) piece.set_pixel(cleared->x, cleared->y, Color(0, 0, 0, 0));
    std::shared_ptr<Texture2D> texture = ImageTexture::create_from_image(std::move(piece));
    cuts_.emplace(std::move(key), texture);
    return texture;
}

}  // namespace qrv::rig
