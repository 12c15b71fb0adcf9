#pragma once
// Scene ids ("dev/boot", "coop/menu", "dev/field_tests/battle") mapped to the code that builds the
// scene's node tree.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

class Game;
class Node;

using SceneFactory = std::function<std::unique_ptr<Node>(Game&)>;

class SceneRegistry {
  public:
    // False for an empty id, a missing factory or an id already taken (the first one stays).
    bool register_scene(std::string_view id, SceneFactory factory);
    // Replaces or adds.
    void set_scene(std::string_view id, SceneFactory factory);
    bool unregister_scene(std::string_view id);
    bool has_scene(std::string_view id) const;
    std::vector<std::string> get_scene_ids() const;
    // Builds the scene; null for an unknown id or a factory that failed. An unnamed scene root is
    // named after the id's last part.
    std::unique_ptr<Node> instantiate(std::string_view id, Game& game) const;

    // "dev/pixel_camera/depot_entry" -> "depot_entry".
    static std::string_view base_name(std::string_view id);

  private:
    std::map<std::string, SceneFactory, std::less<>> factories_;
};

}  // namespace qrv
