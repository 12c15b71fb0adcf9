#pragma once
// Stand-ins for the gameplay scenes, their pixel-camera frames and the screens that the session and
// the menus open, until the real scenes take their ids. A stand-in level reads the match from the
// session when it is built, keeps the session's side of each level's contract (the campaign's fresh
// start, the PvP arena's guard), plays an online match by the common rules with empty payloads
// (readiness, input, snapshots, restart and advance), and leaves the way its mode leaves.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"
#include "game/shell/coop.h"
#include "game/shell/match_sync.h"

namespace qrv {
class Game;
class SceneRegistry;
}  // namespace qrv

namespace qrv::shell {

class PlaceholderScene : public Node {
  public:
    enum class Kind : uint8_t { CAMPAIGN, PVP_ARENA, TRIALS, REAR_LIFE, ARTILLERY, ZOMBIE_ATTACK, SCREEN };

    // The match as the session held it when the level was built.
    struct Match : CoopMatch {
        // The campaign level found a fresh campaign and started its progress anew.
        bool fresh_start = false;
    };

    static Kind kind_of(std::string_view scene_id);
    // The load time-out, text and clocks of a mode's online rounds.
    static MatchSync::Timing timing_of(Kind kind);
    // Registers a stand-in for every gameplay scene, every frame and every screen whose id has no
    // scene yet (a real scene registered later with set_scene replaces it).
    static void register_all(SceneRegistry& registry);
    // A pixel-camera frame stand-in: a node that hosts the gameplay scene of its own base name.
    static std::unique_ptr<Node> make_frame(Game& game, std::string_view frame_id);

    PlaceholderScene(std::string scene_id, Kind kind);

    std::string_view get_class() const override { return "PlaceholderScene"; }
    const std::string& get_scene_id() const { return scene_id_; }
    Kind get_kind() const { return kind_; }
    const Match& get_match() const { return match_; }
    // The online round's rules; null offline and on screens.
    MatchSync* get_sync() const { return sync_.get(); }
    // Frames of each kind (1 to 5) this round took.
    int get_received_count(PacketKind kind) const;

    // Where a screen's way out leads instead of the main menu (a lab's page); empty: the menu.
    std::string back_scene;

    // What the Escape key does: the mode's way out.
    void leave();
    // The end of a round: the host starts the next one, a client asks for it, offline the level
    // starts again.
    void restart();
    // The map a cleared campaign level goes on to.
    std::string next_map() const;

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void on_packet(PacketKind kind, const Variant& payload, int sender);

    std::string scene_id_;
    Kind kind_;
    Match match_;
    std::unique_ptr<MatchSync> sync_;
    std::array<int, 6> received_{};
};

}  // namespace qrv::shell
