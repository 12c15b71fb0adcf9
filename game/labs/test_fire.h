#pragma once
// Fires the weapon the weapon lab shows: a tracer leaves the muzzle, the report sounds, spent
// casings fly from the ejection port and settle on a floor line, and the rifle's bolt is heard when
// it throws its casing. The tracers, smoke and casings are the battle's own effects, kept local: the
// effects node is silent, deals no damage and belongs to nobody else. Every position is in the test
// fire's own coordinates, those of the preview area that holds it (pixels, y down).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"

namespace qrv::combat {
class GunEffects;
}

namespace qrv::labs {

class TestFire : public Node2D {
  public:
    static constexpr float TRACER_LENGTH = 370.0f;
    static constexpr float REPORT_DB = -11.0f;
    static constexpr float BOLT_DB = -22.0f;
    static constexpr int SAMPLE_POLYPHONY = 6;
    static constexpr float UNLOAD_COOLDOWN = 0.48f;
    static constexpr int REVOLVER_CASINGS = 6;

    // How a weapon fires; `fires` false: it cannot (thrown and carried items).
    struct Profile {
        bool fires = false;
        float interval = 0.0f;
        std::vector<std::string> sounds;  // used in turn
        bool rifle = false;               // bolt action: sniper-speed tracer, casing thrown by the bolt
        bool pistol = false;              // sidearm tracer and smoke, high casing throw
    };

    // A casing waiting to be thrown.
    struct PendingCasing {
        float left = 0.0f;  // seconds still to wait
        Vector2 at;         // ejection point
        float bottom = 0.0f;
        float facing = 1.0f;
        Vector2 velocity;  // preview pixels per second at scale 1, negative y up
        float scale = 1.0f;
        bool bolt = false;
    };

    static Profile profile(std::string_view weapon_id);

    TestFire();
    ~TestFire() override;
    std::string_view get_class() const override { return "TestFire"; }

    // Fires once unless cooling down or the weapon cannot fire. `direction` is (1, 0) or (-1, 0);
    // `art_bottom` is the floor line's y; `preview_scale` scales casing speeds and sizes.
    void shoot(std::string_view weapon, Vector2 muzzle, Vector2 eject, Vector2 direction, float art_bottom,
               float preview_scale = 1.0f);
    // The weapon's next report, without firing and regardless of the cooldown.
    void play_report(std::string_view weapon);
    // Six casings dropped from `at`, unless cooling down.
    void unload_revolver(Vector2 at, float art_bottom, float facing, float preview_scale = 1.0f);
    // Off also takes away the casings already thrown.
    void set_casings_visible(bool visible);
    void reset();

    // ---- State ----
    float cooldown = 0.0f;
    int report_index = 0;
    std::vector<PendingCasing> delayed_casings;
    bool casings_visible = true;

    // ---- Looking in ----
    combat::GunEffects* effects() const;
    // Every sample played since the start, in order (the labs' own trace of what was heard).
    const std::vector<std::string>& played() const { return played_; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;

  private:
    void throw_casing(const PendingCasing& casing);
    void play_sample(const std::string& path, float volume_db);

    ObjectId effects_;
    std::map<std::string, ObjectId> players_;
    std::vector<std::string> played_;
};

}  // namespace qrv::labs
