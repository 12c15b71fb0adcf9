#pragma once
// The pictures the rig, its weapons and its clips are dressed with, read from the game's content
// ("assets/qrv/uk/rifle/enfield_manual_parts.png") once per store, so every rig dressed from one
// store shares one texture and identity tells which picture a sprite shows. Each scene tree owns one
// store (RigPictures::of), reading through the game's content, so two games in one process share no
// picture and a game pack's picture replaces the packaged one.
//
// A picture that is missing or cannot be decoded is reported once in the log and replaced by a
// transparent placeholder of PLACEHOLDER_SIZE, so nothing that draws or measures it ever meets a
// null image.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/io/content.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"

namespace qrv {
class Game;
class Node;
class SceneTree;
class Sprite2D;
class Texture2D;
}  // namespace qrv

namespace qrv::rig {

class RigPictures {
  public:
    static constexpr Vector2i PLACEHOLDER_SIZE{16, 16};
    // Pictures larger than this are refused like a broken file.
    static constexpr size_t MAX_FILE_BYTES = size_t(32) << 20;

    // A store of its own, outside any game (tools, tests): reads from `content_dir`, or from the
    // packaged content folder when it is empty.
    explicit RigPictures(std::filesystem::path content_dir = {});
    // Reads through `content`, which outlives the store.
    explicit RigPictures(const Content& content);
    ~RigPictures();
    RigPictures(const RigPictures&) = delete;
    RigPictures& operator=(const RigPictures&) = delete;

    // The tree's store, made on first use.
    static RigPictures& of(SceneTree& tree);
    static RigPictures& of(Game& game);
    // The store of the tree that holds `node`; null while it is in no tree.
    static RigPictures* of(const Node& node);
    // Gives `sprite` the picture from its tree's store: now when it is in a tree, and again
    // whenever it enters one (a prop made before it is placed).
    static void show(Sprite2D& sprite, std::string_view path);

    // 8-bit RGBA pixels of the picture (never null).
    std::shared_ptr<const Image> image(std::string_view path);
    // The shared texture of the picture (never null).
    std::shared_ptr<ImageTexture> texture(std::string_view path);
    // The picture's size in pixels (the placeholder's for a missing one).
    Vector2i size(std::string_view path);
    // True when the path could not be read and shows the placeholder.
    bool is_placeholder(std::string_view path);
    // Whether the content holds the file, without reading it or keeping anything.
    bool exists(std::string_view path);
    // The path whose shared texture this is; empty for a texture the store did not give.
    std::string path_of(const Texture2D* texture);
    // A region of the picture as a texture of its own, so sampling never reaches a neighbour; with
    // `cleared`, that pixel of the cut is transparent. Cut once per region and kept, as the picture is.
    std::shared_ptr<Texture2D> cut(std::string_view path, Rect2i region,
                                   std::optional<Vector2i> cleared = std::nullopt);

  private:
    struct Entry {
        std::shared_ptr<const Image> image;
        std::shared_ptr<ImageTexture> texture;
        bool placeholder = false;
    };
    using CutKey = std::tuple<std::string, int, int, int, int, bool, int, int>;

    Entry& get(std::string_view path);
    const Content& mounted();

    std::mutex lock_;
    std::filesystem::path folder_;
    const Content* source_ = nullptr;  // borrowed: the game's content
    std::optional<Content> content_;   // a store's own, when it borrows none
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<uint64_t, std::string> paths_;  // texture id → path
    std::map<CutKey, std::shared_ptr<Texture2D>> cuts_;
};

}  // namespace qrv::rig
