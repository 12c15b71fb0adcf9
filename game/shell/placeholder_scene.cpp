/*
 * Fills scene ids that nothing has claimed with a node that shows a card, takes part in online
 * rounds and can be left. register_all() puts the factories in the registry. On _ready() a scene
 * copies the match from Coop, adds the card and, for an online gameplay kind, makes a MatchSync
 * and listens for packets. From then on _process() drives its clocks, on_packet() acts on the
 * frames it accepts, and restart() and leave() pick what follows by kind.
 */
#include "game/shell/placeholder_scene.h"

#include "engine/core/log.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_card.h"
#include "game/shell/scene_ids.h"

namespace qrv::shell {

namespace {


// Echoes and releases are refused, so holding the key down leaves once. Escape is tested by itself
// as well, so it works even where "ui_cancel" is not bound to it.
bool is_cancel(const InputEvent& event) {
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

// What the card says of the match: enough to see that the menu's choices arrived.
std::vector<std::string> match_lines(PlaceholderScene::Kind kind, const PlaceholderScene::Match& m) {
    using Kind = PlaceholderScene::Kind;
    if (kind == Kind::SCREEN) return {};
    std::vector<std::string> lines;
    const std::string mode = m.mode == Relay::PVP_MODE     ? "PvP 2×2"
                             : m.mode == Relay::FIELD_MODE ? "Испытания"
                                                           : "Кампания";
    lines.push_back("Режим: " + mode + (m.online ? " · по сети" : m.training ? " · тренировка" : " · с ИИ"));
    // Seats count from 0 but are shown from 1: the host's seat 0 reads as place 1.
    lines.push_back("Игроков: " + std::to_string(m.human_count) +
                    " · ваше место: " + std::to_string(m.seat + 1));
    if (kind == Kind::CAMPAIGN && !m.campaign_map.empty()) lines.push_back("Карта: " + m.campaign_map);
    if (kind == Kind::TRIALS) lines.push_back("Испытание № " + std::to_string(Rules::index(m.field_scenario) + 1));
    return lines;
}

}  // namespace

// An id not listed here counts as SCREEN, which means no match lines and no round sync, not an
// error.
PlaceholderScene::Kind PlaceholderScene::kind_of(std::string_view id) {
    using namespace scene_ids;
    if (id == DEPOT_ENTRY || id == PORT_INFANTRY || id == FLANDERS_BATTLE || id == FLANDERS_INFANTRY)
        return Kind::CAMPAIGN;
    if (id == PVP_ARENA) return Kind::PVP_ARENA;
    if (id == FIELD_BATTLE) return Kind::TRIALS;
    if (id == REAR_LIFE) return Kind::REAR_LIFE;
    if (id == ARTILLERY_LANDSCAPE) return Kind::ARTILLERY;
    if (id == ZOMBIE_ATTACK) return Kind::ZOMBIE_ATTACK;
    return Kind::SCREEN;
}

// Each case changes only what differs from the Timing defaults; the campaign and the PvP arena
// keep them all. Trials, for example, send a snapshot every 0.1 s instead of every 0.05 s.
MatchSync::Timing PlaceholderScene::timing_of(Kind kind) {
    MatchSync::Timing t;
    switch (kind) {
        case Kind::TRIALS:
            t.snapshot_interval = 0.1;
            break;
        case Kind::REAR_LIFE:
            t.input_interval = 0.05;
            t.snapshot_interval = 0.1;
            t.load_timeout = 15.0;
            t.timeout_text = "Не все игроки загрузили «Тыловую жизнь».";
            break;
        case Kind::ARTILLERY:
            t.ready_interval = 0.3;
            t.input_interval = 0.05;
            t.snapshot_interval = 0.1;
            t.load_timeout = 30.0;
            t.timeout_text = "Не все игроки загрузили полигон.";
            break;
        case Kind::ZOMBIE_ATTACK:
            t.snapshot_interval = 0.08;
            break;
        default:
            break;
    }
    return t;
}

void PlaceholderScene::register_all(SceneRegistry& registry) {
    // A scene already there is the real one (or an earlier stand-in): it keeps its id quietly.
    auto add = [&registry](std::string_view id, SceneFactory factory) {
        if (!registry.has_scene(id)) registry.register_scene(id, std::move(factory));
    };
    // Each gameplay id gets two entries: the scene itself and a frame under FRAME_FOLDER with the
    // same base name.
    for (std::string_view id : scene_ids::GAMEPLAY) {
        // The factory runs later, so it captures its own copy of the id instead of a view.
        std::string owned(id);
        add(id, [owned](Game&) { return std::make_unique<PlaceholderScene>(owned, kind_of(owned)); });
        std::string frame =
            std::string(scene_ids::FRAME_FOLDER) + "/" + std::string(scene_ids::base_name(id));
        add(frame, [frame](Game& game) { return make_frame(game, frame); });
    }
    for (std::string_view id : scene_ids::SCREENS) {
        std::string owned(id);
        add(id, [owned](Game&) { return std::make_unique<PlaceholderScene>(owned, Kind::SCREEN); });
    }
}

// Wraps the hosted level in a plain node. The level is built through the registry, so a real scene
// registered under the hosted id is the one that appears. If there is none to host, or it cannot
// be built, the result is null and the empty wrapper is dropped.
std::unique_ptr<Node> PlaceholderScene::make_frame(Game& game, std::string_view frame_id) {
    auto frame = std::make_unique<Node>(std::string(scene_ids::base_name(frame_id)));
    std::optional<std::string_view> hosted = scene_ids::hosted_by_frame(scene_ids::base_name(frame_id));
    std::unique_ptr<Node> level = hosted ? game.registry().instantiate(*hosted, game) : nullptr;
    if (!level) {
        log_warning("Frame \"%.*s\" has no scene to host", int(frame_id.size()), frame_id.data());
        return nullptr;
    }
    frame->add_child(std::move(level));
    return frame;
}

// The base class is initialised before the members, so the name is read from scene_id before it is
// moved away.
PlaceholderScene::PlaceholderScene(std::string scene_id, Kind kind)
    : Node(std::string(scene_ids::base_name(scene_id))), scene_id_(std::move(scene_id)), kind_(kind) {}

int PlaceholderScene::get_received_count(PacketKind kind) const {
    return size_t(kind) < received_.size() ? received_[size_t(kind)] : 0;
}

std::string PlaceholderScene::next_map() const {
    return std::string(Relay::FLANDERS_MAP);
}

void PlaceholderScene::_ready() {
    Coop* coop = Coop::of(this);
    if (!coop) return;
    // Only the CoopMatch part is copied, so the card and the scene keep the match as it was at
    // opening, whatever the session does later.
    static_cast<CoopMatch&>(match_) = *coop;
    std::vector<std::string> lines = match_lines(kind_, match_);
    // The operator's trace of which mode opened, until the real scene takes the id.
    log_info("Stand-in scene %s opened%s%s", scene_id_.c_str(), lines.empty() ? "" : ": ",
             lines.empty() ? "" : lines.front().c_str());
    // The lines are moved into the card here, so the log call that reads them has to come first.
    add_child(std::make_unique<PlaceholderCard>(std::string(scene_ids::base_name(scene_id_)), std::move(lines),
                                                [this] { leave(); }));

    if (kind_ == Kind::SCREEN) return;
    // The request for a fresh campaign is used up: it is cleared in the session and kept in this
    // scene's match, so a reload does not start afresh again.
    if (kind_ == Kind::CAMPAIGN && coop->fresh_campaign) {
        coop->fresh_campaign = false;
        match_.fresh_start = true;
    }
    // The arena needs PvP mode and either a session or training; otherwise the player goes back to
    // the menu before any sync exists.
    if (kind_ == Kind::PVP_ARENA && (!coop->pvp() || !(coop->online || coop->training))) {
        get_tree()->change_scene_to(Coop::MENU);
        return;
    }
    // Offline there is no sync, and on_packet() and _process() then do nothing.
    if (!coop->online) return;

    sync_ = std::make_unique<MatchSync>(*coop, timing_of(kind_));
    if (kind_ == Kind::CAMPAIGN) {
        std::string next = next_map();
        sync_->accepts_advance_argument = [next](const Variant& map) {
            const std::string* id = map.get_if<std::string>();
            return id && *id == next;
        };
    } else if (kind_ == Kind::TRIALS) {
        // The type is tested as well as the value, so a real number is refused even if it equals a
        // valid scenario.
        sync_->accepts_advance_argument = [](const Variant& trial) {
            return trial.is<int64_t>() && Rules::valid_scenario(trial);
        };
    }
    // Connected last, so the sync and its check for advance arguments are in place before the
    // first packet arrives.
    coop->packet_received.connect(
        this, [this](PacketKind kind, const Variant& payload, int sender) { on_packet(kind, payload, sender); });
}

void PlaceholderScene::on_packet(PacketKind kind, const Variant& payload, int sender) {
    if (!sync_) return;
    MatchSync::Received r = sync_->receive(kind, payload, sender);
    if (r.event == MatchSync::Event::IGNORED) return;
    // Only accepted frames are counted; one of another round or from a wrong seat does not show in
    // get_received_count().
    received_[size_t(kind)] += 1;
    Coop* coop = Coop::of(this);
    if (!coop) return;
    if (r.event == MatchSync::Event::REQUEST) {
        // A stand-in's battle has always ended, so a restart request is acted on at once; other
        // commands (supply orders) have nothing to act on here.
        if (r.argument.is_nil() || r.argument.as_string() == "restart") restart();
    } else if (r.event == MatchSync::Event::ADVANCE) {
        // receive() has already raised the session's round, so the MatchSync made by the reloaded
        // scene starts in the new one.
        if (r.argument.is_nil()) {
            get_tree()->reload_current_scene();
        } else if (kind_ == Kind::CAMPAIGN) {
            coop->load_campaign_map(r.argument.as_string());
        } else if (kind_ == Kind::TRIALS) {
            if (auto trial = Rules::scenario_of(r.argument)) coop->load_field_round(Rules::index(*trial));
        }
    }
}

void PlaceholderScene::_process(double delta) {
    if (sync_) sync_->update(delta);
}

void PlaceholderScene::_unhandled_input(InputEvent& event) {
    if (!is_cancel(event)) return;
    // Marked while this scene is still current, since leave() may change it.
    get_tree()->set_input_as_handled();
    leave();
}

// Online, only the host can start the next round. A client's call just sends a request, and its
// scene reloads when the host's advance reaches on_packet(). Offline the scene reloads directly,
// except for a SCREEN, which has no battle to repeat.
void PlaceholderScene::restart() {
    SceneTree* tree = get_tree();
    Coop* coop = Coop::of(this);
    if (!tree || !coop) return;
    if (sync_ && coop->online) {
        if (coop->authority) {
            // The clients must be told before the reload, which replaces this scene and its sync.
            sync_->advance();
            tree->reload_current_scene();
        } else {
            // Artillery sends [round, "restart"] and the other kinds the bare round; on_packet()
            // on the host treats both as a restart.
            sync_->request_restart(kind_ == Kind::ARTILLERY ? Variant("restart") : Variant());
        }
        return;
    }
    if (kind_ != Kind::SCREEN) tree->reload_current_scene();
}

void PlaceholderScene::leave() {
    SceneTree* tree = get_tree();
    Coop* coop = Coop::of(this);
    if (!tree || !coop) return;
    switch (kind_) {
        case Kind::SCREEN:
            // A back_scene set on the node wins over the fixed routes. The style lab returns to
            // the sandbox, other screens to the menu, and the menu itself stays where it is.
            if (!back_scene.empty()) {
                tree->change_scene_to(back_scene);
            } else if (scene_id_ == scene_ids::FLANDERS_STYLE_LAB) {
                tree->change_scene_to(scene_ids::SANDBOX);
            } else if (scene_id_ != scene_ids::MENU) {
                tree->change_scene_to(Coop::MENU);
            }
            return;
        case Kind::CAMPAIGN:
            // Leaving an online campaign finishes the session with a message, while offline only
            // the battle is left.
            if (coop->online) {
                coop->finish("Вы вышли из сессии.");
            } else {
                coop->leave_battle();
            }
            return;
        case Kind::PVP_ARENA:
            // Training and online play both end through finish(); only the message differs.
            coop->finish(coop->training ? "Вы вышли из тренировки." : "Вы вышли из сессии.");
            return;
        case Kind::REAR_LIFE:
            // Online, the session decides where leaving leads; alone, the player returns to the
            // trial menu.
            if (coop->online) {
                coop->leave_battle();
            } else {
                tree->change_scene_to(scene_ids::TRIAL_MENU);
            }
            return;
        case Kind::TRIALS:
        case Kind::ARTILLERY:
        case Kind::ZOMBIE_ATTACK:
            if (coop->online) {
                coop->leave_battle();
            } else {
                // Offline, these three kinds go back to the scene the session holds in
                // field_return.
                tree->change_scene_to(coop->field_return);
            }
            return;
    }
}

}  // namespace qrv::shell
