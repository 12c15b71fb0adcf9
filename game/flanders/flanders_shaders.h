#pragma once
// The Flanders ground's shaders read from the game's content by id ("dev/flanders/river_water"),
// once per scene tree: every material made in one tree shares one shader object, and two games in
// one process share nothing. Outside a tree each call reads the shader afresh.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qrv {
class Node;
class Shader;
}  // namespace qrv

namespace qrv::flanders {

class FlandersShaders {
  public:
    // The shader for materials made under `near` (null, with a warning logged, when it cannot be read).
    static std::shared_ptr<Shader> get(const Node& near, std::string_view id);

  private:
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> loaded_;
};

}  // namespace qrv::flanders
