/*
 * Keeps battle state in plain public fields that the interface getters and setters read and write
 * directly, so a test can change a value on one side and look for it on the other. The node
 * pointers stay null until _ready builds the scene. The Coop found there decides whether riflemen
 * are created and whether a CoopBattle is attached. A separate helper loads a GunEffects with
 * synthetic rows to make a large snapshot.
 */
#pragma once
// A small campaign battle root with everything the full snapshot carries: a squad of two fighters
// and a squadmate, enemies under "Opponents", a machine-gun crew and a mortar crew under
// "Emplacements", the tank, a barracks, crates, a barrel and wire, medkit pickups, the end screen,
// lives and respawn clocks. Host and client build the same scene; only the host fills it.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/node2d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/battlefield.h"
#include "game/battle/coop_battle.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/effects_record.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"

namespace battle_test {

// The scene tree owns the nodes behind the raw pointers, so a pointer is good only while its node
// lives. Calls that use the seats or the end screen need _ready to have run.
class CampaignFixture : public qrv::Node2D,
                        public qrv::battle::Battlefield,
                        public qrv::battle::SnapshotSource,
                        public qrv::battle::BattleObjectives,
                        public qrv::battle::CampaignFront,
                        public qrv::battle::SquadLives {
  public:
    bool hold = false;
    bool finished = false;
    bool cleared = false;
    int stage = 1;
    int wave = 0;
    // One entry per seat, in the order of seats; the setters replace the whole list.
    std::vector<int> seat_lives{3, 3, 3};
    std::vector<float> seat_times{0.0f, 0.0f, 0.0f};
    int respawn_updates = 0;
    int tank_alerts = 0;
    std::vector<std::string> end_titles;
    size_t enemy_count = 0;  // riflemen the host's scene starts with

    qrv::combat::GunEffects* effects = nullptr;
    // The index is the seat number: 0 is Runner, 1 is Ally, 2 is Support.
    std::vector<qrv::Node2D*> seats;
    qrv::Node2D* opponents_node = nullptr;
    qrv::Node2D* drops = nullptr;
    qrv::Node2D* crews = nullptr;
    qrv::battle::tank_boss* boss = nullptr;
    qrv::battle::destructible_barracks* barracks_prop = nullptr;
    qrv::battle::destructible_crates* crates = nullptr;
    qrv::battle::explosive_barrel* barrel = nullptr;  // look it up by barrel_id once it may be gone
    qrv::ObjectId barrel_id;
    qrv::battle::barbed_wire* wire = nullptr;
    qrv::Label* title = nullptr;
    qrv::Button* button = nullptr;
    // Stays null when there is no online Coop.
    qrv::battle::CoopBattle* sync = nullptr;

    // The count is used once, in _ready, so changing enemy_count later adds no riflemen.
    explicit CampaignFixture(size_t enemies = 3) : enemy_count(enemies) { set_name("CampaignFixture"); }
    std::string_view get_class() const override { return "CampaignFixture"; }

    qrv::Node2D& battle_root() override { return *this; }
    // As a level does: the squad, enemies, crews and tank stand still while held.
    void set_opening_hold(bool on) override {
        hold = on;
        // Only the seats are switched, because _ready already turned physics off for the riflemen,
        // crews and tank. Releasing the hold therefore sets the squad moving and leaves the others
        // still.
        for (qrv::Node2D* seat : seats) seat->set_physics_process(!on);
    }
    qrv::combat::GunEffects* gun_effects() override { return effects; }
    bool battle_finished() const override { return finished; }
    // Without a Coop, seat 0 counts as local. A seat beyond the list, or a call before _ready has
    // filled it, gives null, as does a seat whose node is not a Runner.
    qrv::combat::Runner* local_fighter() override {
        qrv::shell::Coop* coop = qrv::shell::Coop::of(this);
        size_t seat = coop ? size_t(coop->seat) : 0;
        return seat < seats.size() ? dynamic_cast<qrv::combat::Runner*>(seats[seat]) : nullptr;
    }
    std::vector<qrv::Node2D*> fighters() override { return seats; }
    qrv::combat::DepotCamera* camera() override { return nullptr; }

    qrv::Node* emplacements() override { return crews; }
    qrv::Node* opponents() override { return opponents_node; }
    qrv::battle::tank_boss* tank() override { return boss; }
    std::vector<qrv::battle::destructible_barracks*> barracks() override { return {barracks_prop}; }
    int stage_number() const override { return stage; }
    void set_stage_number(int s) override { stage = s; }
    int wave_index() const override { return wave; }
    void set_wave_index(int w) override { wave = w; }
    bool stage_cleared() const override { return cleared; }
    void set_stage_cleared(bool c) override { cleared = c; }
    std::vector<int> lives() const override { return seat_lives; }
    void set_lives(const std::vector<int>& l) override { seat_lives = l; }
    std::vector<float> respawn_times() const override { return seat_times; }
    void set_respawn_times(const std::vector<float>& t) override { seat_times = t; }
    // Only counts the calls, so a test can tell that a refresh was asked for.
    void update_respawn_status() override { ++respawn_updates; }
    qrv::Label* death_title() override { return title; }
    qrv::Button* restart_button() override { return button; }
    // The button text depends on cleared, so set_stage_cleared must come before this call: true
    // offers the next level, false a fresh start. Each call adds to end_titles, which lets a test
    // notice a repeated end screen.
    void show_restart(const std::string& text) override {
        finished = true;
        end_titles.push_back(text);
        title->set_text(text);
        button->set_text(cleared ? "Следующий уровень" : "Начать бой заново");
    }
    void on_tank_attacked() override { ++tank_alerts; }

  protected:
    void _ready() override {
        qrv::shell::Coop* coop = qrv::shell::Coop::of(this);
        // False only for an online peer without authority; offline play and the online authority
        // both simulate.
        const bool simulating = !coop || !coop->online || coop->authority;
        effects = make_child<qrv::combat::GunEffects>();
        effects->set_name("GunEffects");
        auto* runner = add_child(qrv::combat::Runner::make());
        runner->set_name("Runner");
        auto* ally = add_child(qrv::combat::Runner::make());
        ally->set_name("Ally");
        auto* support = add_child(qrv::combat::AllyRifleman::make());
        support->set_name("Support");
        support->set_loadout(2);
        seats = {runner, ally, support};
        // Places the seats at x 300, 380 and 460, all at y 400.
        for (size_t i = 0; i < seats.size(); ++i) seats[i]->set_position({300.0f + 80.0f * float(i), 400.0f});

        // Created on both sides, but left empty here on a peer that does not simulate.
        opponents_node = make_child<qrv::Node2D>("Opponents");
        if (simulating) {
            for (size_t i = 0; i < enemy_count; ++i) {
                auto* enemy = opponents_node->add_child(qrv::combat::Rifleman::make());
                char name[48];
                // Numbers riflemen by hundreds so that names stay unique: i = 0 gives
                // Wave01Rifleman00 and i = 123 gives Wave02Rifleman23.
                std::snprintf(name, sizeof name, "Wave%02zuRifleman%02zu", i / 100 + 1, i % 100);
                enemy->set_name(name);
                // Rows of 100, 3 units apart, each row 5 units lower: i = 123 stands at (769,
                // 205).
                enemy->set_position({700.0f + 3.0f * float(i % 100), 200.0f + 5.0f * float(i / 100)});
                // Without its physics step the rifleman does not act on its own, so the scene
                // stays as the test set it.
                enemy->set_physics_process(false);
            }
        }
        crews = make_child<qrv::Node2D>("Emplacements");
        auto* gun = crews->add_child(qrv::battle::Defense::make(qrv::battle::Defense::Weapon::MG08));
        gun->set_position({900.0f, 300.0f});
        auto* mortar = crews->add_child(qrv::battle::Defense::make(qrv::battle::Defense::Weapon::MORTAR));
        mortar->set_position({950.0f, 360.0f});
        // Walks the children, so both crews must be added before this loop.
        for (qrv::Node* crew : crews->get_children()) crew->set_physics_process(false);

        boss = add_child(qrv::battle::tank_boss::make());
        boss->set_position({1200.0f, 260.0f});
        boss->set_physics_process(false);

        barracks_prop = add_child(qrv::battle::destructible_barracks::make(qrv::battle::destructible_barracks::MaterialStyle::WOOD));
        barracks_prop->set_position({1400.0f, 100.0f});
        // A level may give a barracks more than the standard 25.
        barracks_prop->max_health = barracks_prop->health = 40;
        crates = add_child(qrv::battle::destructible_crates::make());
        crates->set_position({600.0f, 500.0f});
        barrel = add_child(qrv::battle::explosive_barrel::make());
        barrel->set_position({650.0f, 520.0f});
        // Taken while the barrel surely exists; the id can be looked up later without touching a
        // pointer to a freed node.
        barrel_id = barrel->get_instance_id();
        wire = add_child(qrv::battle::barbed_wire::make(2));
        wire->set_position({500.0f, 300.0f});

        drops = make_child<qrv::Node2D>("MedkitDrops");
        auto* ui = make_child<qrv::Node>("DeathScreen");
        title = ui->make_child<qrv::Label>();
        button = ui->make_child<qrv::Button>();

        if (coop && coop->online) {
            auto node = std::make_unique<qrv::battle::CoopBattle>();
            // Set before add_child, so the depot is known by the time the node enters the tree.
            // Attaching it last also means the scene above is already complete.
            node->depot = this;
            sync = add_child(std::move(node));
        }
    }
};

// Fills every effects list with `rows` rows, and the blast marks to their limit.
inline void fill_effects(qrv::combat::GunEffects& effects, size_t rows) {
    using qrv::Variant;
    // Centres run from x 100 to 989 in steps of 7, so no two blasts share a spot.
    for (int i = 0; i < 128; ++i) effects.explode({100.0f + 7.0f * float(i), 300.0f}, 144.0f);
    qrv::Dictionary record;
    // Keys and column names come from VISUAL_FIELDS, so each row holds one value per named field,
    // in the same order.
    for (const auto& list : qrv::combat::EffectsRecord::VISUAL_FIELDS) {
        qrv::Array made;
        for (size_t r = 0; r < rows; ++r) {
            qrv::Array row;
            for (std::string_view field : list.names) {
                // The column name chooses the value's type: a point, a flag or, for the rest, a
                // number. A new point or flag column has to be named here too, or it is filled
                // with a number.
                const bool point = field == "origin" || field == "end" || field == "landing" || field == "center" ||
                                   field == "ground" || field == "impact" || field == "drift" || field == "direction";
                const bool flag = field == "rifle" || field == "swept" || field == "sniper" ||
                                  field == "impact_spawned" || field == "dust";
                if (point) {
                    // x differs in every row while y repeats after 50: row 60 gives (190, 210).
                    row.push_back(Variant(qrv::Vector2{100.0f + float(r) * 1.5f, 200.0f + float(r % 50)}));
                } else if (flag) {
                    // Even rows are true and odd rows false, so both values occur once there are
                    // two rows.
                    row.push_back(Variant(r % 2 == 0));
                } else {
                    // Starts at 0.25 and grows by 0.001 a row, so row 10 holds 0.26 and none is
                    // zero.
                    row.push_back(Variant(0.25 + 0.001 * double(r)));
                }
            }
            made.push_back(Variant(std::move(row)));
        }
        record.set(Variant(std::string(list.key)), Variant(std::move(made)));
    }
    // The marks are read back from the explosions above, so the record applied next carries them
    // along with the made-up rows.
    record.set(Variant("blast_marks"), effects.visual_snapshot().get("blast_marks"));
    effects.apply_visual_snapshot(record);
}

}  // namespace battle_test
