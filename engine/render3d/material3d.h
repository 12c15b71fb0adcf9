#pragma once
// What a 3D surface is drawn with: a plain material (colour, texture, simple lighting) or a shader
// material with named parameters. Shared between surfaces; devices key their state on id().
#include <cstdint>
#include <memory>

namespace qrv {

class Material3D {
  public:
    enum class Kind : uint8_t { STANDARD, SHADER };
    virtual ~Material3D() = default;
    virtual Kind kind() const = 0;
    bool is_standard() const { return kind() == Kind::STANDARD; }
    uint64_t id() const { return id_; }

  protected:
    Material3D();

  private:
    uint64_t id_;
};

using Material3DRef = std::shared_ptr<Material3D>;

}  // namespace qrv
