/*
 * Runs a fixed gun crew, armed with either a machine gun or a mortar, from first shot to death
 * animation. make() builds the nodes, _enter_tree() gives them the GER_ pictures and timers, and
 * configure() then supplies effects, team and, where british() holds, the UK_ pictures. Because
 * tree entry sets the GER_ sheet unconditionally, configure() has to come after it for the UK_
 * sheet to stay. From then on step() drives everything: it picks the frame from action_left and
 * either ticks the child gun or runs the mortar's search, aim and fire cycle. take_hit() feeds
 * vitals, and once those report downed, step() only plays the fall and fades the crew.
 */
#include "game/battle/defense.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/british_mortar_art.h"
#include "game/battle/machine_gun.h"
#include "game/battle/prop_parts.h"
#include "game/combat/gun_effects.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/runner.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

namespace {

constexpr Color HIT_TINT{1.35f, 0.65f, 0.54f, 1.0f};
constexpr Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vector2 MG_FALL_SHIFT{-27.0f, 3.0f};
constexpr Vector2 MORTAR_MUZZLE{31.0f, -41.0f};

Sprite2D* sheet_sprite(Node2D& owner, std::string_view name) {
    auto* sprite = owner.make_child<Sprite2D>();
    sprite->set_name(name);
    sprite->set_centered(false);
    // With centering off, this shift puts the FRAME_FLOOR point of a frame on the node's origin,
    // so sheets swap without the feet moving.
    sprite->set_offset(-Defense::FRAME_FLOOR);
    return sprite;
}

}  // namespace

Defense::Defense() { set_name("Defense"); }

Defense::~Defense() = default;

std::unique_ptr<Defense> Defense::make(Weapon weapon) {
    auto d = std::make_unique<Defense>();
    d->weapon = weapon;
    d->set_collision_layer(1);
    // Mask 0 means the body detects nothing itself; layer 1 lets others find it.
    d->set_collision_mask(0);
    d->add_to_group("hostile_infantry");
    d->add_to_group("grenade_targets");
    d->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{34.0f, 14.0f}));
    auto* shadow = d->make_child<Sprite2D>();
    shadow->set_name("Shadow");
    rig::RigPictures::show(*shadow, SHADOW_PICTURE);
    d->art = d->make_child<Node2D>();
    d->art->set_name("Artwork");
    d->sprite = sheet_sprite(*d->art, "Crew");
    d->wreck = sheet_sprite(*d->art, "GunWreck");
    d->wreck->hide();
    PropParts::add_aim_target(*d, Rect2(-22.0f, -44.0f, 44.0f, 44.0f));
    d->aim_target = d->get_node_as<Area2D>("AimTarget");
    d->machine_gun = d->make_child<MachineGun>();
    d->machine_gun->set_position({0.0f, -4.0f});
    return d;
}

void Defense::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return make(); });
}

// Swaps the picture strip and its frame count together. At least one frame is assumed, so the
// clamp always has a valid range: frames 0 and frame 3 give count 1, frame 0.
void Defense::set_sheet(const char* path, int frames, int frame) {
    frame_count_ = std::max(frames, 1);
    frame_ = std::clamp(frame, 0, frame_count_ - 1);
    if (sprite) {
        if (sheet_ != path) rig::RigPictures::show(*sprite, path);
        sprite->set_hframes(frame_count_);
        sprite->set_frame(frame_);
    }
    sheet_ = path;
    sync_mortar_art();
}

void Defense::show_frame(int frame) {
    frame_ = std::clamp(frame, 0, frame_count_ - 1);
    if (sprite) sprite->set_frame(frame_);
    sync_mortar_art();
}

// The sprite stays the source of truth even while hidden: its modulate carries the death fade,
// which is copied here to the mortar art.
void Defense::sync_mortar_art() {
    if (!mortar_art) return;
    if (sprite) mortar_art->set_modulate(sprite->get_modulate());
    mortar_art->present(frame_, vitals.downed());
}

// Mirrors only the art node, so the shadow, health bar and collision shape stay put. A side of
// exactly 0 counts as left.
void Defense::face(float side) {
    facing = side > 0.0f ? 1.0f : -1.0f;
    if (art) art->set_scale({facing * ART_SCALE, ART_SCALE});
}

void Defense::_enter_tree() {
    // Entering the tree again must not add a second cover node or connect the fired handler twice.
    if (entered_) return;
    entered_ = true;
    cover_status = add_child(std::make_unique<combat::InfantryCover>(this, BAR));
    bool mortar = weapon == Weapon::MORTAR;
    set_sheet(mortar ? GER_MORTAR_SHOOT : GER_MG_SHOOT, SHOOT_FRAMES, 0);
    if (wreck) rig::RigPictures::show(*wreck, GER_MG_BODY);
    face(facing);
    fire_delay = mortar ? first_shot_delay / MORTAR_SPEED_FACTOR : first_shot_delay;
    if (!mortar && machine_gun) {
        machine_gun->fire_delay = first_shot_delay;
        // Shows the recoil at once; step() then advances the later frames from action_left.
        machine_gun->fired.connect([this] {
            action_left = MG_ACTION_TIME;
            show_frame(1);
        });
    }
}

void Defense::configure(combat::GunEffects* gun_effects, int defense_team) {
    effects = gun_effects;
    if (machine_gun) machine_gun->join_battle(gun_effects);
    team = defense_team;
    // A negative team means no side: effects are connected, but layers, facing and pictures stay
    // as they were.
    if (team < 0) return;
    // Only two sides exist for the lookup tables, so team 3 is treated as 1.
    team = std::min(team, 1);
    add_to_group("pvp_defenses");
    if (aim_target) aim_target->set_collision_layer(combat::Runner::TEAM_HIT_LAYERS[size_t(team)]);
    if (machine_gun) {
        machine_gun->team = team;
        machine_gun->reach = combat::Runner::PVP_WEAPON_RANGE - machine_gun->zone_offset;
    }
    face(team == 0 ? 1.0f : -1.0f);
    if (british()) {
        bool mortar = weapon == Weapon::MORTAR;
        set_sheet(mortar ? UK_MORTAR_SHOOT : UK_MG_SHOOT, SHOOT_FRAMES, frame_);
        if (wreck) rig::RigPictures::show(*wreck, UK_MG_BODY);
        if (machine_gun) machine_gun->report = VICKERS;
        // The null check keeps a repeated configure() from stacking a second mortar on the art
        // node.
        if (mortar && art && !mortar_art) {
            mortar_art = art->add_child(std::make_unique<BritishMortarArt>());
            if (sprite) sprite->hide();
            sync_mortar_art();
        }
    }
    queue_redraw();
}

void Defense::take_hit(float damage, bool) {
    const combat::Health::Hit hit = vitals.take(damage, cover_status);
    // An ignored hit leaves the glow and the bar untouched.
    if (hit == combat::Health::Hit::IGNORED) return;
    hit_glow = HIT_GLOW;
    queue_redraw();
    if (hit == combat::Health::Hit::DOWNED) fall();
}

// Once, on the hit that downs the crew.
void Defense::fall() {
    if (weapon == Weapon::MORTAR) {
        if (auto* shadow = get_node_as<CanvasItem>("Shadow")) shadow->hide();
    }
    if (machine_gun) machine_gun->cancel();
    // step() returns early once downed and no longer resets the tint, so a hit glow would
    // otherwise stay on the wreck.
    if (art) art->set_modulate(WHITE);
    auto off = [this] {
        set_collision_layer(0);
        if (aim_target) aim_target->set_collision_layer(0);
    };
    // Inside the tree the layers are cleared after physics, so shapes don't change while a step is
    // using them; outside it there is nothing to wait for.
    if (is_inside_tree())
        set_deferred_after_physics(off);
    else
        off();
    if (weapon == Weapon::MG08) {
        if (wreck) wreck->show();
        set_sheet(british() ? UK_MG_FALL : GER_MG_FALL, MG_FALL_FRAMES, 0);
        if (sprite) sprite->set_position(MG_FALL_SHIFT);
    } else {
        set_sheet(british() ? UK_MORTAR_DEATH : GER_MORTAR_DEATH, MORTAR_FALL_FRAMES, 0);
    }
    if (effects) effects->add_puff(get_global_position() + Vector2{0.0f, -13.0f}, {7.0f, -15.0f}, 0.54f, 17.0f, true);
    queue_redraw();
    defeated.emit();
}

void Defense::_physics_process(double delta) { step(float(delta)); }

void Defense::step(float delta) {
    // A NaN, infinite or negative delta would corrupt every timer below.
    if (!std::isfinite(delta) || delta < 0.0f) return;
    if (vitals.downed()) {
        down_age += delta;
        // Plays ten frames a second and holds the last one: at 0.25 s this is frame 2. Taking the
        // minimum before the cast keeps a large age in int range.
        show_frame(int(std::min(float(frame_count_ - 1), std::floor(down_age * 10.0f))));
        if (down_age > 5.0f && sprite) {
            Color c = sprite->get_modulate();
            // Fades over the sixth second: alpha is 0.6 at 5.4 s and 0 from 6 s on.
            c.a = std::max(0.0f, 6.0f - down_age);
            sprite->set_modulate(c);
        }
        return;
    }
    hit_glow -= delta;
    if (art) art->set_modulate(hit_glow > 0.0f ? HIT_TINT : WHITE);
    action_left -= delta;
    float action_time = weapon == Weapon::MORTAR ? MORTAR_ACTION_TIME : MG_ACTION_TIME;
    if (action_left > 0.0f)
        show_frame(1 + std::min(2, int(std::floor(3.0f * (1.0f - action_left / action_time)))));
    else
        show_frame(0);
    fire_delay -= delta;
    if (!effects) return;
    if (weapon == Weapon::MG08) {
        if (!machine_gun) return;
        machine_gun->tick(delta);
        if (machine_gun->burst_left > 0) face(machine_gun->facing);
        return;
    }
    if (fire_delay > 0.0f) return;
    if (mortar_aim_left > 0.0f) {
        mortar_aim_left -= delta;
        // The target is kept as an id and looked up each tick, so no pointer is held between
        // ticks.
        auto* target = dynamic_cast<Node2D*>(ObjectDB::get(mortar_target));
        combat::HitReceiver* receiver = target ? combat::HitReceiver::of(target) : nullptr;
        if (target && !(receiver && receiver->is_downed())) {
            face(target->get_global_position().x >= get_global_position().x ? 1.0f : -1.0f);
            if (mortar_aim_left > 0.0f) return;
            // The shell goes to where the target stands when aiming ends, not where it was found.
            fire_mortar(target->get_global_position());
        }
        // Reached after a shot or when the target is gone or downed. In the latter case fire_delay
        // isn't raised, so the next tick searches again.
        mortar_aim_left = 0.0f;
        mortar_target = ObjectId();
        return;
    }
    Node2D* found = search_mortar_target();
    if (!found) {
        fire_delay = SEARCH_INTERVAL;
        return;
    }
    mortar_target = found->get_instance_id();
    mortar_aim_left = MORTAR_AIM_TIME;
}

// Returns the nearest eligible unit, or null. Candidates without a receiver pass the downed and
// team checks, and on equal distance the first one found wins.
Node2D* Defense::search_mortar_target() {
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    Vector2 from = get_global_position();
    Node2D* best = nullptr;
    float best_d = 0.0f;
    for (Node* node : tree->get_nodes_in_group("friendly_units")) {
        auto* candidate = dynamic_cast<Node2D*>(node);
        if (!candidate || candidate == this) continue;
        combat::HitReceiver* receiver = combat::HitReceiver::of(candidate);
        if (receiver && receiver->is_downed()) continue;
        if (team >= 0 && receiver && receiver->get_team() == team) continue;
        float d = from.distance_to(candidate->get_global_position());
        // The near limit is included and the far one is not; written negated, the test also drops
        // a NaN distance.
        if (!(d >= MORTAR_MIN_RANGE && d < mortar_range)) continue;
        if (best && !(d < best_d)) continue;
        best = candidate;
        best_d = d;
    }
    return best;
}

// Needs effects to be set, which step() checks first. Without mortar art the muzzle is mirrored by
// hand: facing left at (200, 100) gives (169, 59).
void Defense::fire_mortar(Vector2 at) {
    Vector2 muzzle = mortar_art ? mortar_art->to_global(BritishMortarArt::MUZZLE)
                                : get_global_position() + Vector2{MORTAR_MUZZLE.x * facing, MORTAR_MUZZLE.y};
    effects->emit_mortar(muzzle, at, team);
    action_left = MORTAR_ACTION_TIME;
    // The next aim takes MORTAR_AIM_TIME, so it is deducted here to keep shots about
    // MORTAR_SHOT_INTERVAL apart.
    fire_delay = MORTAR_SHOT_INTERVAL - MORTAR_AIM_TIME;
    show_frame(1);
}

void Defense::_draw() {
    // A downed crew shows no team line or bar; the redraw queued in fall() clears them.
    if (vitals.downed()) return;
    if (team >= 0)
        draw_line({-10.0f, 9.0f}, {10.0f, 9.0f}, Color::html(combat::Runner::TEAM_COLORS[size_t(std::min(team, 1))]),
                  2.0f);
    // Cover brings up the bar even at full health.
    bool covered = cover_status && cover_status->get_level() > 0;
    if (!vitals.full() || covered) {
        draw_rect(BAR, Color::html("#372927"));
        draw_rect(BAR.grow(-1.0f), Color::html("#623b3a"));
        Rect2 left = BAR;
        // Only the width shrinks, so the bar empties toward its left edge; a fraction of 0.5 fills
        // half of BAR.
        left.size.x = BAR.size.x * vitals.fraction();
        draw_rect(left, Color::html("#f27360"));
    }
}

}  // namespace qrv::battle
