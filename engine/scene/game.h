#pragma once
// One running game: its scene tree, its scene registry and the slots of the process-wide services
// (the session, the release information, the game-pack store). Code reaches them through its tree
// (node->get_tree()->game()), never through a global, so tests can run several games at once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"

namespace qrv {

struct GameOptions {
    // The root node of the tree (the renderer's window viewport); a plain Node "root" when empty.
    std::function<std::unique_ptr<Node>()> make_root;
    // Wall-clock seconds; the steady clock when empty.
    std::function<double()> clock{};
    // User arguments from the command line ("--sandbox", "--auto"), without the program's own.
    std::vector<std::string> args{};
};

class Game {
  public:
    explicit Game(GameOptions options = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    SceneTree& tree() { return *tree_; }
    const SceneTree& tree() const { return *tree_; }
    SceneRegistry& registry() { return registry_; }
    const SceneRegistry& registry() const { return registry_; }

    const std::vector<std::string>& get_args() const { return args_; }
    bool has_arg(std::string_view arg) const;

    // Opens the first scene right away (outside any frame). False for an unknown id or a failed build.
    [[nodiscard]] bool start(std::string_view scene_id);
    // One frame of the tree.
    void iterate(double frame_delta) { tree_->process_frame(frame_delta); }
    bool is_quit_requested() const { return tree_->is_quit_requested(); }

    // Typed service slots, one per type; setting again replaces (the old one is freed). Services are
    // freed after the tree, last set first.
    template <class T>
    T* set_service(std::unique_ptr<T> service) {
        T* raw = service.get();
        std::shared_ptr<void> holder(std::move(service));
        for (auto& slot : services_)
            if (slot.type == std::type_index(typeid(T))) {
                slot.object = std::move(holder);
                return raw;
            }
        services_.push_back({std::type_index(typeid(T)), std::move(holder)});
        return raw;
    }
    template <class T>
    T* service() const {
        for (const auto& slot : services_)
            if (slot.type == std::type_index(typeid(T))) return static_cast<T*>(slot.object.get());
        return nullptr;
    }
    template <class T>
    bool remove_service() {
        for (size_t i = 0; i < services_.size(); ++i)
            if (services_[i].type == std::type_index(typeid(T))) {
                services_.erase(services_.begin() + ptrdiff_t(i));
                return true;
            }
        return false;
    }

  private:
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<std::string> args_;
    SceneRegistry registry_;
    std::vector<Slot> services_;
    std::unique_ptr<SceneTree> tree_;
};

}  // namespace qrv
