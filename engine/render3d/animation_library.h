#pragma once
// Named clips. A player holds libraries by name; "lib/clip" names a clip of the library "lib", a
// bare "clip" one of the library "". Libraries are shared: adding one to another player (of
// another model) reuses the clips, whose tracks bind there by bone name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render3d/animation3d.h"

namespace qrv {

class AnimationLibrary {
  public:
    static std::shared_ptr<AnimationLibrary> create() { return std::make_shared<AnimationLibrary>(); }
    // False for an empty name, a name with '/' or ':', or a null clip.
    bool add_animation(std::string_view name, Animation3DRef animation);
    void remove_animation(std::string_view name);
    bool has_animation(std::string_view name) const;
    Animation3DRef get_animation(std::string_view name) const;
    std::vector<std::string> get_animation_list() const;

  private:
    std::map<std::string, Animation3DRef, std::less<>> animations_;
};

using AnimationLibraryRef = std::shared_ptr<AnimationLibrary>;

}  // namespace qrv
