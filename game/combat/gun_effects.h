#pragma once
// The one combat-effects object of a battle, a drawable child "GunEffects" of the battle root.
// Every shot, machine-gun burst, tank shell, mortar round, thrown grenade or medkit and every
// explosion goes through it: it keeps the projectiles in flight and applies the damage when a
// projectile arrives, not when it is fired. Direct rounds land in the per-frame update (when the
// tracer arrives, cut by the victim's cover then); sweeps, shells, mortars, grenades and barrel
// blasts in the physics step. On an online client both updates are switched off and the object
// only shows what the effects record says.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/render/node2d.h"
#include "game/combat/arc_shot.h"
#include "game/combat/blast.h"
#include "game/combat/effect_parts.h"
#include "game/combat/effects_record.h"
#include "game/combat/round.h"
#include "game/shell/core/arena.h"

namespace qrv {
class AudioStreamPlayer2D;
}  // namespace qrv

namespace qrv::combat {

class GunEffects : public Node2D {
  public:
    static constexpr float TRACE_SPEED = 1610.0f;
    static constexpr float SNIPER_TRACE_SPEED = 1950.0f;
    static constexpr float FLASH_TIME = 0.078f;
    static constexpr float MEDKIT_PULSE_TIME = 0.68f;
    static constexpr float CASE_LIFE = 3.4f;
    static constexpr float SHELL_SPEED = 330.0f;
    static constexpr int SHELL_DAMAGE = 18;
    static constexpr float SHELL_RADIUS = 34.0f;
    static constexpr Vector2 SHELL_SCALE{1.0f, 0.65f};
    static constexpr float GRENADE_CORE_RADIUS = 80.0f;
    static constexpr float GRENADE_RADIUS = 120.0f;
    static constexpr int GRENADE_DAMAGE = 32;
    static constexpr Vector2 GRENADE_SCALE{1.0f, 0.75f};
    static constexpr float GRENADE_SPEED = 525.0f;
    static constexpr float GRENADE_MIN_FLIGHT = 0.24f;
    static constexpr float GRENADE_MAX_FLIGHT = 0.96f;
    static constexpr float BLAST_FRAME_TIME = combat::Explosion::FRAME_TIME;
    static constexpr float MORTAR_RADIUS = 49.0f;
    static constexpr float MORTAR_DAMAGE_FRACTION = 0.6f;
    static constexpr float MORTAR_SPEED_FACTOR = 1.5f;
    static constexpr float MIN_TRAVEL_TIME = 0.016f;
    static constexpr float MORTAR_FLASH_LIFE = 0.24f;
    // Barrel blasts one physics step resolves at most; a longer chain goes on in the next step.
    static constexpr int MAX_BARREL_BLASTS_PER_STEP = 256;

    static constexpr const char* ROUNDS[5] = {
        "assets/qrv/sfx/lewis_01.wav", "assets/qrv/sfx/lewis_02.wav", "assets/qrv/sfx/lewis_03.wav",
        "assets/qrv/sfx/lewis_04.wav", "assets/qrv/sfx/lewis_05.wav",
    };
    static constexpr const char* RIFLE_REPORT = "assets/qrv/sfx/mauser_shot.wav";
    static constexpr const char* TANK_REPORT = "assets/qrv/sfx/tank_blast.wav";
    static constexpr const char* GRENADE_REPORT = "assets/qrv/sfx/grenade_blast.wav";
    static constexpr const char* MORTAR_REPORT = "assets/qrv/sfx/mortar_shoot.wav";
    static constexpr const char* BLAST_ATLAS = "assets/qrv/fx/mortar_explosion.png";
    static constexpr const char* MORTAR_FLASH = "assets/qrv/fx/mortar_flash.png";
    static constexpr const char* MORTAR_SHELL = "assets/qrv/fx/mortar_shell.png";

    using MortarFlash = combat::MortarFlash;
    using Explosion = combat::Explosion;
    using Puff = combat::Puff;
    using Casing = combat::Casing;

    static constexpr float PUFF_START_RADIUS = 3.1f;
    static constexpr float CASE_GRAVITY = 430.0f;
    static constexpr float SPARK_TIME = 0.13f;
    static constexpr float MORTAR_FLASH_FRAME_TIME = 0.06f;
    static constexpr float ART_SCALE = 1.55f;  // of the fighters who throw
    static constexpr float PREVIEW_RING_RADIUS = 13.0f;
    static constexpr int PREVIEW_FONT_SIZE = 13;

    GunEffects();
    ~GunEffects() override;
    std::string_view get_class() const override { return "GunEffects"; }

    // Settings.
    bool silent = false;
    int audio_voice_limit = 0;  // 0: no limit
    int shot_count = 0;

    // --- projectiles ---
    // A direct round whose hit lands when it arrives; null for non-finite points.
    std::shared_ptr<Round> emit_round(Vector2 origin, Vector2 end, Vector2 aim, Vector2 casing_point, bool hit,
                                      const RoundOptions& options = {});
    std::shared_ptr<Round> emit_machine_gun_round(Vector2 muzzle, Vector2 ground_origin, Vector2 ground_end,
                                                  const std::string& report, TextureRef flash,
                                                  int source_team = -1, int damage = 5);
    static bool is_breakable(const Node* collider, bool include_barracks = false);
    std::shared_ptr<ArcShot> emit_shell(Vector2 origin, Vector2 landing, Node* target);
    std::shared_ptr<ArcShot> emit_mortar(Vector2 origin, Vector2 landing, int source_team = -1);
    void tank_volley_flash(Vector2 near_muzzle, Vector2 far_muzzle);
    std::shared_ptr<ArcShot> throw_grenade(Vector2 origin, Vector2 landing, int source_team = -1,
                                           bool underfoot = false, float side = 1.0f);
    std::shared_ptr<ArcShot> throw_medkit(Vector2 origin, Vector2 landing, bool underfoot = true, float side = 1.0f,
                                          int source_team = -1);

    // --- blasts ---
    void queue_barrel_blast(Vector2 center);
    void grenade_blast(Vector2 center, int source_team = -1, float radius = GRENADE_RADIUS,
                       Blast::Profile profile = Blast::Profile::GRENADE);
    void explode_structure(Vector2 center);
    void explode(Vector2 center, float size, const std::string& report = TANK_REPORT,
                 Blast::Profile profile = Blast::Profile::MEDIUM, float flash_lift = 0.0f);
    // The damage a grenade deals at scaled distance d from its centre (0 beyond `radius`).
    static int grenade_damage(float scaled_distance, float radius = GRENADE_RADIUS);

    // --- sound ---
    void play_sound(const std::string& path, Vector2 at, float gain_db, float pitch = 1.0f, bool replicate = true);
    // The stream of a sound asset (null when it cannot be read); streams given here are used first.
    std::shared_ptr<const AudioStream> sound(const std::string& path);
    void set_sound(const std::string& path, std::shared_ptr<const AudioStream> stream);

    // The seed of the next soldier to join this battle: every soldier draws its own sequence, and the
    // n-th of a battle draws the same one in every game of the process.
    uint64_t next_unit_seed() { return unit_seeds_.randi(); }
    int get_active_sounds() const { return active_sounds_; }

    // --- smoke and casings ---
    void add_puff(Vector2 origin, Vector2 drift, float life, float size, bool dust = false);
    // A case thrown back from the bore and up; `prominent` for sidearms and bolts that fling it
    // far to the side; a finite `preview_velocity` (the weapon lab) sets its flight directly.
    void eject_casing(Vector2 ground_point, Vector2 aim, float height, bool prominent = false,
                      std::optional<Vector2> preview_velocity = std::nullopt, float visual_scale = 1.0f);
    // Place casing art in its parent's local coordinates instead of the world's (the weapon lab).
    bool local_casings = false;
    // Brings the pooled casing art in line with the casings.
    void sync_casing_art();
    // Takes every casing away at once, flying or lying (the weapon lab's casings switched off).
    void clear_casings();
    const std::vector<ObjectId>& get_casing_art() const { return casing_art_; }

    // --- throw preview ---
    // The arc, landing mark and cooldown label of a throw being aimed; moves it when shown.
    void show_throw_preview(Vector2 origin, Vector2 landing, bool medkit, float cooldown = 0.0f,
                            bool underfoot = false);
    void hide_throw_preview();
    const ArcShot& get_throw_preview() const { return throw_preview_; }
    bool is_preview_visible() const { return preview_visible_; }
    bool is_preview_medkit() const { return preview_medkit_; }
    float get_preview_cooldown() const { return preview_cooldown_; }
    // The cooldown label: seconds rounded up to tenths, a decimal comma and the unit ("2,4 с").
    static std::string cooldown_label(double seconds);

    // --- effects record ---
    // The visible state of every effect as plain rows, for online clients.
    Dictionary visual_snapshot() const;
    // The same record, written list by list into `out`.
    void write_visuals(EffectsRecord::Sink& out) const;
    // Replaces every visible effect with a peer's record, checked and clamped entry by entry.
    void apply_visual_snapshot(const Dictionary& record);
    // The world a record's points may lie in (grown by EffectsRecord::POINT_MARGIN); modes with a
    // wider ground set their own.
    Rect2 world_bounds = shell::Arena::CAMERA_BOUNDS;

    // --- state ---
    const std::vector<std::shared_ptr<Round>>& get_rounds() const { return fx_.rounds; }
    const std::vector<std::shared_ptr<ArcShot>>& get_shells() const { return fx_.shells; }
    const std::vector<std::shared_ptr<ArcShot>>& get_mortar_rounds() const { return fx_.mortar_rounds; }
    const std::vector<std::shared_ptr<ArcShot>>& get_grenades() const { return fx_.grenades; }
    const std::vector<std::shared_ptr<ArcShot>>& get_medkit_throws() const { return fx_.medkit_throws; }
    const std::vector<std::shared_ptr<ArcShot>>& get_medkit_pulses() const { return fx_.medkit_pulses; }
    const std::vector<MortarFlash>& get_mortar_flashes() const { return fx_.mortar_flashes; }
    const std::vector<Explosion>& get_explosions() const { return fx_.explosions; }
    const std::vector<Puff>& get_smoke() const { return fx_.smoke; }
    const std::vector<Casing>& get_cases() const { return fx_.cases; }
    const std::deque<Vector2>& get_barrel_blasts() const { return barrel_blasts_; }
    Blast* get_blast_effects() const { return blast_effects_; }

    // Signals.
    Signal<std::string, Vector2, float> sound_played;
    Signal<Vector2, int> medkit_landed;
    Signal<Vector2, float> explosion_started;
    Signal<Vector2, ObjectId> projectile_headshot;

  protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _draw() override;

  private:
    void sweep_rounds(float delta);
    void sweep_one(Round& round, float delta);
    void resolve_arrivals(float delta);
    void land_shell(const ArcShot& shell);
    void land_mortar(const ArcShot& mortar);
    void blast_breakables(Vector2 center, Vector2 scale, float radius, int team);
    void drain_barrels();
    bool sound_on_screen(Vector2 at) const;
    void draw_explosion(const Explosion& e);
    void draw_shell(const ArcShot& shell);
    void draw_mortar_round(const ArcShot& mortar);
    void draw_thrown(const ArcShot& item, bool medkit);
    void draw_medkit_pulse(const ArcShot& pulse);
    void draw_throw_preview();
    void draw_puff(const Puff& puff);
    void draw_round(const Round& round);
    void draw_muzzle_flash(const Round& round);
    void draw_sparks(const Round& round);
    void draw_mortar_flash(const MortarFlash& flash);
    void update_casings(float delta);
    Node* casing_parent();

    // Every visible effect, in the lists the effects record carries.
    EffectsRecord::Lists fx_;
    std::deque<Vector2> barrel_blasts_;
    Blast* blast_effects_ = nullptr;
    int active_sounds_ = 0;
    std::map<std::string, std::shared_ptr<const AudioStream>, std::less<>> sounds_;
    RandomNumberGenerator rng_{1916};
    RandomNumberGenerator unit_seeds_{4105};
    std::vector<ObjectId> casing_art_;
    ObjectId casing_parent_;
    ArcShot throw_preview_;
    bool preview_visible_ = false;
    bool preview_medkit_ = false;
    float preview_cooldown_ = 0.0f;
    // The two thrown items' pictures: grenade, medkit.
    struct ItemPicture {
        TextureRef texture;
        Vector2 grip;
        float density = 1.0f;
    };
    ItemPicture item_pictures_[2];
    TextureRef blast_atlas_;
    TextureRef mortar_flash_;
    TextureRef mortar_shell_;
};

}  // namespace qrv::combat
