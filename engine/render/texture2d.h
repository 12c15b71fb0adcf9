#pragma once
// A picture the renderer can sample. The CPU side only names it (a unique id and a version); each
// render device keeps its own GPU copy and refreshes it when the version moves, so textures can be
// made and updated without a context, and several devices (or none) can share one texture.
#include <cstdint>
#include <memory>

#include "engine/core/vector2.h"

namespace qrv {

class Image;

enum class TextureFilter : uint8_t { NEAREST, LINEAR };
enum class TextureRepeat : uint8_t { DISABLED, ENABLED, MIRROR };

class Texture2D : public std::enable_shared_from_this<Texture2D> {
  public:
    enum class Kind : uint8_t { IMAGE, VIEWPORT, REGION };

    virtual ~Texture2D() = default;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual Kind kind() const = 0;
    virtual int32_t get_width() const = 0;
    virtual int32_t get_height() const = 0;
    Vector2i get_size() const { return {get_width(), get_height()}; }
    Vector2 get_sizev() const { return Vector2(float(get_width()), float(get_height())); }
    // Unique for the process's life, never reused.
    uint64_t rid() const { return rid_; }
    // Moves whenever the pixels or the size change.
    uint64_t version() const { return version_; }

  protected:
    Texture2D();
    void bump_version() { ++version_; }

  private:
    uint64_t rid_;
    uint64_t version_ = 1;
};

using TextureRef = std::shared_ptr<Texture2D>;

}  // namespace qrv
