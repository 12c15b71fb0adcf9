#pragma once
// A small battle world for the combat tests: a game with a 1280 × 720 view, silent audio, a battle
// root holding "GunEffects", and builders for soldiers, barrels, walls and sandbag posts.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/physics/area2d.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/project_theme.h"

namespace combat_test {

using namespace qrv;
using namespace qrv::combat;

// A unit on foot keeping the receiver contract the way the fighter and the rifleman do: hits of a
// downed or invulnerable unit are ignored, cover cuts hits that use it.
class Soldier : public CharacterBody2D, public HitReceiver {
  public:
    float health = 100.0f;
    float max_health = 100.0f;
    int team = -1;
    bool downed = false;
    bool invulnerable = false;
    float default_hit = 5.0f;
    // A rifleman's cover always applies; a fighter's only when the hit says so.
    bool cover_always = false;
    InfantryCover* cover = nullptr;
    std::vector<float> hits;  // what each hit took, after cover

    float default_damage() const override { return default_hit; }
    bool restore_health(float amount) override {
        if (downed || health >= max_health) return false;
        health = std::min(max_health, health + amount);
        return true;
    }
    bool is_downed() const override { return downed; }
    float get_health() const override { return health; }
    float get_max_health() const override { return max_health; }
    int get_team() const override { return team; }
    float taken() const {
        float sum = 0.0f;
        for (float h : hits) sum += h;
        return sum;
    }

  protected:
    void take_hit(float damage, bool use_cover) override {
        if (downed || invulnerable) return;
        if (cover && (use_cover || cover_always)) damage = cover->reduce_damage(damage);
        hits.push_back(damage);
        health = std::max(0.0f, health - damage);
        if (health <= 0.0f) downed = true;
    }
};

// An explosive barrel: one hit or a blast reaching its core sets it off, once.
class Barrel : public StaticBody2D, public HitReceiver {
  public:
    GunEffects* effects = nullptr;
    bool detonated = false;
    int blasts = 0;

    float default_damage() const override { return 1.0f; }
    void receive_blast(Vector2 center, Vector2 scale, float radius, float core_radius) override {
        ++blasts;
        if (((get_global_position() - center) / scale).length() <= std::min(radius, core_radius)) detonate();
    }
    bool is_destroyed() const override { return detonated; }

  protected:
    void take_hit(float, bool) override { detonate(); }

  private:
    void detonate() {
        if (detonated) return;
        detonated = true;
        if (effects) effects->queue_barrel_blast(get_global_position());
    }
};

struct BattleWorld {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* view = game.tree().get_root()->as_viewport();
    Node2D* battle = nullptr;
    GunEffects* effects = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    BattleWorld() {
        view->set_size({1280, 720});
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        battle = view->make_child<Node2D>("Battle");
        effects = battle->make_child<GunEffects>();
        // Every sound the effects play is a short tone, so the tests need no content folder.
        std::vector<std::string> paths = {GunEffects::RIFLE_REPORT, GunEffects::TANK_REPORT,
                                          GunEffects::GRENADE_REPORT, GunEffects::MORTAR_REPORT};
        for (const char* p : GunEffects::ROUNDS) paths.push_back(p);
        for (const char* p : {Runner::RIFLE_REPORT, Runner::REVOLVER_REPORT, Runner::LUGER_REPORT, Runner::MG_REPORT,
                              Runner::BOLT})
            paths.push_back(p);
        for (const std::string& p : paths)
            effects->set_sound(p, AudioStream::create(1, 8000, std::vector<int16_t>(4000, 800)));
    }

    // One frame of `delta` seconds (the physics step runs as the accumulator allows).
    void frames(int n, double delta = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) game.iterate(delta);
    }

    Soldier* soldier(Vector2 at, std::vector<std::string> groups = {"friendly_units", "grenade_targets"},
                     uint32_t layer = 2, bool with_cover = true) {
        auto* s = battle->make_child<Soldier>();
        s->set_position(at);
        s->set_collision_layer(layer);
        s->set_collision_mask(1);
        s->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
        for (const std::string& g : groups) s->add_to_group(g);
        auto* aim = s->make_child<Area2D>();
        aim->set_name("AimTarget");
        aim->set_collision_layer(8);
        aim->set_collision_mask(0);
        aim->set_position({0.0f, -20.0f});
        aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{12.0f, 30.0f}));
        if (with_cover) s->cover = s->make_child<InfantryCover>(s, Rect2(-12.0f, -60.0f, 24.0f, 4.0f));
        return s;
    }

    // A fighter as its scene makes it, with a loadout id (see Relay::BRITISH_WEAPONS).
    Runner* runner(Vector2 at, int loadout = 5) {
        std::unique_ptr<Runner> made = Runner::make();
        made->set_position(at);
        made->set_campaign_role(loadout);
        return battle->add_child(std::move(made));
    }

    Barrel* barrel(Vector2 at) {
        auto* b = battle->make_child<Barrel>();
        b->effects = effects;
        b->set_position(at);
        b->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(8.0f));
        b->add_to_group("explosive_barrels");
        return b;
    }

    StaticBody2D* wall(Vector2 center, Vector2 size) {
        auto* w = battle->make_child<StaticBody2D>();
        w->set_position(center);
        w->set_collision_layer(1);
        w->set_collision_mask(0);
        w->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
        return w;
    }

    SandbagCover* sandbags(Vector2 at, int level) {
        auto cover = SandbagCover::make_2x1();
        cover->cover_level = level;
        cover->set_position(at);
        return battle->add_child(std::move(cover));
    }
};

}  // namespace combat_test
