#pragma once
// The replication node of an online battle. The host simulates everything and sends snapshots;
// every client switches its own simulation off, sends its player's input and draws the host's
// snapshots. The node runs the ready handshake that starts a match, carries the input rows to the
// host, and carries the restart request and the advance to the next round.
//
// A battle root makes one only when the session is online, sets `depot` to itself and adds it as
// its own child; a reload or a new map makes a new one, with the new round.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/texture2d.h"
#include "engine/scene/node.h"
#include "game/battle/battle_input.h"
#include "game/battle/battle_snapshot.h"
#include "game/battle/snapshot_record.h"

namespace qrv {
class Node2D;
}

namespace qrv::shell {
class Coop;
enum class PacketKind : uint8_t;
}

namespace qrv::combat {
class Runner;
}

namespace qrv::battle {

class Battlefield;
class MachineGun;

class CoopBattle : public Node {
  public:
    static constexpr double SNAPSHOT_STEP = 0.05;
    static constexpr double INPUT_STEP = 0.033;
    static constexpr double READY_STEP = 0.35;
    static constexpr float REMOTE_INPUT_TIME = 0.45f;
    static constexpr double LOAD_SECONDS = 12.0;
    // A clock that has run down to within this of zero has run out: steps of 1/60 s leave residue
    // (0.05 - 3/60 is 6.9e-18, not 0), which would otherwise cost a step each time.
    static constexpr double CLOCK_TOLERANCE = 0.00001;
    // The relay cuts off a client sending more than 100 frames in a second. Input frames keep at
    // least this gap of real time, so a shot queued in every physics step, at any physics rate,
    // stays well under it.
    static constexpr double MIN_INPUT_GAP = 1.0 / 80.0;
    static constexpr double SMOOTHING_RATE = 25.0;
    static constexpr const char* PROP_GROUPS[4] = {"destructible_barracks", "destructible_crates",
                                                   "explosive_barrels", "wire_barriers"};
    static constexpr std::string_view LOAD_FAILED_TEXT = "Не все игроки загрузили поле.";
    static constexpr std::string_view LEFT_TEXT = "Вы вышли из сессии.";

    using AudioRow = BattleSnapshot::AudioRow;

    CoopBattle();
    ~CoopBattle() override;
    std::string_view get_class() const override { return "CoopBattle"; }

    // ---- Fields ----
    Battlefield* depot = nullptr;  // set by the root before the node enters the tree
    std::set<int> ready_seats;
    bool is_live = false;
    double clock = 0.0;
    double ready_clock = 0.0;
    Vector2 last_aim;
    bool queued_fire = false;
    bool queued_grenade = false;
    std::vector<ObjectId> props;
    std::map<ObjectId, Vector2> locations;
    std::vector<AudioRow> audio_events;
    // Client: the pictures pose rows named, by path, and the paths refused (both bounded).
    std::map<std::string, TextureRef, std::less<>> texture_cache;
    double countdown = LOAD_SECONDS;
    // Seconds of a monotonic real-time clock for the input frames' gap; empty: the steady clock.
    std::function<double()> real_clock;

    // ---- Overridable operations ----
    // Every frame the node sends goes through here, its payload encoded.
    virtual void send_packet(shell::PacketKind kind, std::span<const uint8_t> payload);
    virtual void send_player_input(const Array& packet);
    virtual double snapshot_interval() const { return SNAPSHOT_STEP; }
    virtual void receive(shell::PacketKind kind, const Variant& data, int sender);
    virtual void receive_input(combat::Runner* remote, const Variant& data);
    // The whole battle as the host sees it (a BattleSnapshot), written row by row and not yet
    // trimmed; empties the audio rows.
    virtual SnapshotRecord write_snapshot();
    // The same record as a client decodes it.
    Dictionary snapshot() { return write_snapshot().to_dictionary(); }
    // Called on a client only with a record of its own round; takes anything malformed. True when
    // the record was taken: only then does the client go live. The battle's own records are all
    // taken, the round alone too (what a host sends when its rows outgrow a frame).
    [[nodiscard]] virtual bool apply_snapshot(const Dictionary& state);
    // Host: drops rows until the record fits `budget` bytes; the battle's lists in their order.
    virtual BattleSnapshot::TrimReport trim_snapshot(SnapshotRecord& record, size_t budget);

    // ---- Rows of the snapshot, for this node and the records subclasses build ----
    // Host: a sound of the effects; at most MAX_AUDIO between two snapshots, later ones dropped.
    void record_audio(const std::string& path, Vector2 at, float gain_db);
    // The 12-entry pose row of a fighter, squadmate, enemy, crew or reserve.
    BattleSnapshot::PoseRow pose_row(Node2D* actor) const;
    Array pose(Node2D* actor) const;
    double unarmed_stride(Node2D* fighter) const;
    Vector2 tracking_angles(Node2D* fighter) const;
    double throw_cooldown(Node2D* fighter) const;
    Vector3 throw_pose(Node2D* fighter) const;
    Array gun_pose(const MachineGun* gun) const;
    // The changed breakable props as [index, value] rows.
    Array terrain_snapshot() const;
    // The medkit pickups by name, with their positions in their node.
    Dictionary drops_snapshot() const;

    void apply_fighters(const Array& rows, const Dictionary& state);
    void apply_crews(const Array& rows);
    void apply_enemies(const Dictionary& rows);
    void apply_tank(const Array& row);
    void apply_reserves(const Variant& value);
    void apply_terrain(const Variant& value);
    void apply_drops(const Variant& value);
    void apply_visuals(const Dictionary& state);
    void apply_pose(Node2D* actor, const Variant& row);
    void apply_gun(MachineGun* gun, const Variant& row);
    // A replicated asset path in its one accepted spelling, under "assets/qrv/<folder>/", ending in
    // `suffix`, naming a file the content holds.
    bool allowed_asset(std::string_view path, std::string_view folder, std::string_view suffix);
    // The picture of a pose row's path (a fighter's, enemy's or crew's sheet), or null.
    TextureRef actor_texture(const std::string& path);

    // Host: the next round, once: the round goes up by 1 and the clients are told (with the next
    // campaign map when one is given). The root then reloads the scene or opens the map.
    bool advance(std::string_view next_map = {});

    // ---- Looking in ----
    int get_snapshots_applied() const { return snapshots_applied_; }
    int get_inputs_applied() const { return inputs_applied_; }
    int get_snapshots_shrunk() const { return snapshots_shrunk_; }
    // Records that matched the scene and were applied (the others changed nothing).
    int get_snapshots_matched() const { return snapshots_matched_; }
    int get_snapshots_trimmed() const { return snapshots_trimmed_; }
    // What the last trimmed snapshot lost.
    const BattleSnapshot::TrimReport& get_last_trim() const { return last_trim_; }
    // The largest snapshot payload (the frame less its kind byte).
    static constexpr size_t SNAPSHOT_BUDGET = 131071;

  protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // The path in its accepted spelling when it passes `allowed_asset`.
    std::optional<std::string> checked_asset(std::string_view path, std::string_view folder, std::string_view suffix);
    // Whether the content holds a sound that loads; remembered per path (bounded).
    bool playable_sound(const std::string& path);

  private:
    shell::Coop* coop() const;
    void receive_on_host(shell::PacketKind kind, const Variant& data, int sender);
    void receive_on_client(shell::PacketKind kind, const Variant& data, int sender);
    void send_snapshot();
    void send_value(shell::PacketKind kind, const Variant& payload);
    void send_input();
    double real_now() const;
    bool pvp() const;
    void apply_respawn(const Dictionary& state);
    void apply_result(const Dictionary& state);
    void apply_infantry(const Dictionary& state);

    bool connected_ = false;  // to the session's frames and the effects' sounds
    bool ended_ = false;     // the session was told to finish, or the round moved on
    bool advanced_ = false;  // host: the next round was announced
    double last_input_sent_ = -1.0e300;
    int snapshots_applied_ = 0;
    int inputs_applied_ = 0;
    int snapshots_shrunk_ = 0;
    int snapshots_trimmed_ = 0;
    int snapshots_matched_ = 0;
    BattleSnapshot::TrimReport last_trim_;
    std::string last_trim_lists_;  // to log when what is trimmed changes
    std::set<std::string, std::less<>> refused_assets_;
    std::map<std::string, bool, std::less<>> sounds_checked_;
};

}  // namespace qrv::battle
