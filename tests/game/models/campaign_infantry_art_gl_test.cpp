// Campaign model infantry drawn on llvmpipe in the game's look: British fighters and German
// riflemen firing the arsenal's weapons at two facings, each a shaded, outlined figure standing on
// its unit with the muzzle point on its drawn weapon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/gl_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/color_rect.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/models/campaign_infantry_art.h"
#include "game/models/figure_measure.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep
#include "gl_required.h"

namespace qrv::models {
namespace {

using test::Figure;

// Draws soldiers into a small viewport filled with plain mud colour, so that a figure is found by
// its pixels differing from the mud. A test places a whole row, takes one picture with
// settle_and_shoot, then measures each soldier in his own window of it.
class CampaignInfantryGlTest : public test::ModelSoldierTest {
  protected:
    void SetUp() override {
        test::ModelSoldierTest::SetUp();
        if (!test::GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << test::GlContext::get().error;
        renderer_ = std::make_unique<Renderer>(*test::GlContext::get().device, test::GlContext::get().window.get());
        screen_ = tree_->get_root()->make_child<SubViewport>("Screen");
        screen_->set_size({SIZE.x, SIZE.y});
        screen_->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        // Added before any unit, so that the figures come over it. measure and body_colour stand
        // outside the class and spell GROUND's value out again, so all three have to change
        // together.
        auto* mud = screen_->make_child<ColorRect>();
        mud->set_size({float(SIZE.x), float(SIZE.y)});
        mud->set_color(GROUND);
    }

    // Hands the unit to the screen and returns a plain pointer to its art. The look is set before
    // configure_unit, because the art takes its first facing from it there. A refused unit marks
    // the test failed but does not stop it, so a caller that needs a ready art has to check
    // is_ready.
    template <class Unit>
    campaign_infantry_art* place(std::unique_ptr<Unit> made, Vector2 at, int64_t body, int64_t weapon,
                                 int64_t headgear, std::string_view item, Vector2 look) {
        Unit* unit = screen_->add_child(std::move(made));
        auto* art = still_art<campaign_infantry_art>(unit, at);
        art->spawn_look = look;
        EXPECT_TRUE(art->configure_unit(unit, body, weapon, headgear, item));
        return art;
    }

    // A few frames for the poses to settle, then the screen; saved three times enlarged, texel for
    // texel, into QRV_PICTURE_DIR when it is set, to be looked at.
    Image settle_and_shoot(const std::string& name) {
        // Each round advances the tree by 1/60 s before drawing, so the picture shows the soldiers
        // about 0.067 s after they were set up.
        for (int f = 0; f < 4; ++f) {
            tree_->process_frame(1.0 / 60.0);
            frame();
        }
        const Image image = screen_->get_image();
        // Only the copy is enlarged; the returned picture keeps the size the measuring windows
        // expect. The results of resize and save are dropped, so a folder that can't be written
        // does not fail the test.
        if (const char* out = std::getenv("QRV_PICTURE_DIR")) {
            Image big = image;
            (void)big.resize(SIZE.x * 3, SIZE.y * 3, Image::Interpolation::NEAREST);
            (void)big.save_png(std::string(out) + "/" + name + ".png");
        }
        return image;
    }

    // Seven soldiers 80 apart from x = 40 put the last at 520, and his window of 40 to each side
    // ends exactly at 560. With feet at y = 120 the windows run from row 10 to row 130.
    static constexpr Vector2i SIZE{560, 150};
    inline static const Color GROUND = Color::html("#6b5e45");
    SubViewport* screen_ = nullptr;
};

Figure measure(const Image& image, Rect2 area) { return test::measure_figure(image, Color::html("#6b5e45"), area); }

// The mean colour of a figure's body: its pixels that are neither ground nor outline-dark.
Color body_colour(const Image& image, Rect2 area) {
    const Color g = Color::html("#6b5e45");
    double r = 0, gr = 0, b = 0;
    int n = 0;
    for (int y = int(area.position.y); y < int(area.position.y + area.size.y); ++y)
        for (int x = int(area.position.x); x < int(area.position.x + area.size.x); ++x) {
            if (x < 0 || y < 0 || x >= image.get_width() || y >= image.get_height()) continue;
            const Color c = image.get_pixel(x, y);
            // The differences are summed over the channels: a pixel one 8-bit step off in each
            // differs by 3/255, about 0.012, and still counts as ground, while two steps in each
            // give about 0.024 and do not. A channel sum under 0.45, an average of 0.15, is taken
            // as outline.
            if (std::abs(c.r - g.r) + std::abs(c.g - g.g) + std::abs(c.b - g.b) < 0.02f || c.r + c.g + c.b < 0.45f)
                continue;
            r += c.r, gr += c.g, b += c.b, ++n;
        }
    // An area without body pixels gives black instead of a division by zero, and black then fails
    // the caller's brightness check.
    return n ? Color(float(r / n), float(gr / n), float(b / n)) : Color(0, 0, 0);
}

TEST_F(CampaignInfantryGlTest, SoldiersFiringAtTwoFacings) {
    struct Soldier {
        const char* what;
        int kind;  // 0 fighter, 1 squadmate, 2 enemy
        int64_t body, weapon, headgear;
        const char* item;
    };
    // The British Lewis goes by the id Gear::VICKERS; the check on art->lewis below follows the
    // item name, not the id.
    const Soldier soldiers[] = {
        {"British Enfield", 0, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::ENFIELD), 0, "enfield"},
        {"British Lewis", 1, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::VICKERS), 2, "lewis"},
        {"British Colt", 0, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::COLT), 1, "webley"},
        {"German Mauser", 2, int64_t(ModelCatalog::GERMAN), Gear::id(Gear::MAUSER), 0, ""},
        {"German MP 18", 2, int64_t(ModelCatalog::GERMAN), Gear::id(Gear::MP18), 2, ""},
        {"German MG 08/15", 2, int64_t(ModelCatalog::GERMAN), Gear::id(Gear::MG0815), 2, ""},
        {"Arsenal Auto-5", 0, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::AUTO5), 2, "auto5"},
    };
    for (int facing = 0; facing < 2; ++facing) {
        std::vector<campaign_infantry_art*> arts;
        std::vector<Node2D*> units;
        for (size_t i = 0; i < std::size(soldiers); ++i) {
            const Soldier& s = soldiers[i];
            const Vector2 at{40.0f + 80.0f * float(i), 120.0f};
            // Screen y grows downwards, so the first look is right and slightly down, the second
            // left and slightly up. The shots below aim at offsets of (300, 90) and (-300, -120)
            // from the feet.
            const Vector2 look = facing == 0 ? Vector2{1, 0.4f} : Vector2{-1, -0.3f};
            campaign_infantry_art* art = nullptr;
            if (s.kind == 0)
                art = place(combat::Runner::make(), at, s.body, s.weapon, s.headgear, s.item, look);
            else if (s.kind == 1)
                art = place(combat::AllyRifleman::make(), at, s.body, s.weapon, s.headgear, s.item, look);
            else
                art = place(combat::Rifleman::make(), at, s.body, s.weapon, s.headgear, s.item, look);
            ASSERT_TRUE(art && art->is_ready()) << s.what;
            EXPECT_EQ(art->lewis, std::string_view(s.item) == "lewis") << s.what;
            arts.push_back(art);
            units.push_back(dynamic_cast<Node2D*>(art->get_parent()));
            // Firing at a point ahead on the facing side, a little below the chest.
            art->begin_shot(at + Vector2{look.x * 300.0f, look.y * 300.0f - 30.0f}, false);
        }
        const Image image = settle_and_shoot("campaign_infantry_" + std::to_string(facing));
        for (size_t i = 0; i < arts.size(); ++i) {
            const Vector2 at = units[i]->get_position();
            // 40 to each side matches the spacing of 80, so neighbouring windows touch without
            // overlapping. The 10 rows below the feet leave room for the shadow, which may reach 8
            // down.
            const Figure fig = measure(image, Rect2{at.x - 40, at.y - 110, 80, 120});
            EXPECT_GT(fig.opaque, 500) << soldiers[i].what;
            EXPECT_GT(fig.dark, 30) << "outlined: " << soldiers[i].what;
            EXPECT_GT(fig.colours, 6) << "shaded: " << soldiers[i].what;
            // The feet on the unit's origin; its shadow reaches a few pixels lower.
            EXPECT_GE(fig.low.y, int(at.y) - 3) << soldiers[i].what;
            EXPECT_LE(fig.low.y, int(at.y) + 8) << soldiers[i].what;
            const std::optional<Vector2> muzzle = arts[i]->campaign_anchor("muzzle");
            ASSERT_TRUE(muzzle) << soldiers[i].what;
            EXPECT_EQ(muzzle->x > at.x, facing == 0) << "the muzzle is on the facing side: " << soldiers[i].what;
            // Sunlit like the hand-drawn soldiers, not a dark silhouette; khaki warmer than field grey.
            const Color body = body_colour(image, Rect2{at.x - 40, at.y - 110, 80, 120});
            // A weighted brightness. The mud itself comes to 0.3 * 0.42 + 0.5 * 0.37 + 0.2 * 0.27,
            // about 0.364, so a body has to be roughly as bright as the ground it stands on.
            EXPECT_GT(0.3f * body.r + 0.5f * body.g + 0.2f * body.b, 0.36f) << soldiers[i].what;
            const bool british = soldiers[i].body == int64_t(ModelCatalog::BRITISH);
            // Comparing two truth values checks both ways: red has to exceed blue by more than
            // 0.09 on the British and must not on the Germans.
            EXPECT_EQ(body.r - body.b > 0.09f, british) << "khaki or field grey: " << soldiers[i].what;
        }
        // Both facings share one screen, so the first row has to go before the second is placed on
        // the same spots. arts and units are not to be used after this.
        for (Node2D* unit : units) unit->get_parent()->remove_child(unit);
    }
}

TEST_F(CampaignInfantryGlTest, SquadAtEaseCarriesItsWeaponsClearOfTheLegs) {
    // Squadmates standing with nothing to shoot at carry their weapons out in front, the pistol
    // (drawn enlarged) at the belt, never hanging down between the legs.
    struct Mate {
        const char* item;
        int64_t weapon;
    };
    const Mate mates[] = {{"webley", Gear::id(Gear::COLT)},
                          {"lewis", Gear::id(Gear::VICKERS)},
                          {"enfield_scoped", Gear::id(Gear::ENFIELD)}};
    for (int facing = 0; facing < 2; ++facing) {
        std::vector<campaign_infantry_art*> arts;
        std::vector<Node2D*> units;
        for (size_t i = 0; i < std::size(mates); ++i) {
            // 100 apart with windows 90 wide, so they stay clear of each other: 15 to 105, 115 to
            // 205, 215 to 305.
            const Vector2 at{60.0f + 100.0f * float(i), 120.0f};
            const Vector2 look = facing == 0 ? Vector2{1, 0.5f} : Vector2{-1, 0.5f};
            arts.push_back(place(combat::AllyRifleman::make(), at, int64_t(ModelCatalog::BRITISH), mates[i].weapon, 2,
                                 mates[i].item, look));
            units.push_back(dynamic_cast<Node2D*>(arts.back()->get_parent()));
        }
        const Image image = settle_and_shoot("squad_at_ease_" + std::to_string(facing));
        for (size_t i = 0; i < arts.size(); ++i) {
            const Vector2 at = units[i]->get_position();
            const Figure fig = measure(image, Rect2{at.x - 45, at.y - 110, 90, 120});
            const std::optional<Vector2> muzzle = arts[i]->campaign_anchor("muzzle");
            ASSERT_TRUE(muzzle) << mates[i].item;
            const float feet = float(fig.low.y), height = fig.box.size.y;
            EXPECT_GT(height, 50.0f) << mates[i].item;
            // Ahead of the body on the facing side; the pistol at the belt, the long guns no lower
            // than the shins.
            EXPECT_GT((muzzle->x - at.x) * (facing == 0 ? 1.0f : -1.0f), 20.0f) << mates[i].item;
            // Shares of the drawn height, so the limit follows the figure's size: at 60 tall the
            // pistol's muzzle has to be more than 19.8 above the lowest pixel, a long gun's more
            // than 9.
            const float lowest = mates[i].weapon == Gear::id(Gear::COLT) ? 0.33f : 0.15f;
            EXPECT_GT(feet - muzzle->y, lowest * height) << "clear of the legs: " << mates[i].item;
        }
        for (Node2D* unit : units) unit->get_parent()->remove_child(unit);
    }
}

TEST_F(CampaignInfantryGlTest, AWadingSoldierIsTintedBelowTheWaterlineOnly) {
    // Two riflemen side by side, one standing 24 px deep: below his waterline the figure takes the
    // water's grey-green and fades, above it he looks like the dry one.
    const double depth = 24.0;
    campaign_infantry_art* arts[2] = {};
    Vector2 at[2];
    for (int i = 0; i < 2; ++i) {
        at[i] = {120.0f + 200.0f * float(i), 130.0f};
        arts[i] = place(combat::AllyRifleman::make(), at[i], int64_t(ModelCatalog::BRITISH),
                        Gear::id(Gear::ENFIELD), 0, "enfield", {1, 0.4f});
        ASSERT_TRUE(arts[i] && arts[i]->is_ready());
    }
    // Only the second soldier wades; the first is the dry measure, taken from the same picture.
    arts[1]->set_water_depth(depth);
    const Image image = settle_and_shoot("wading_infantry");
    // Blue over red of the figure's pixels in a band of rows: the water's tint is bluer than khaki.
    const auto blueness = [&](Vector2 feet, float top, float bottom) {
        double sum = 0;
        int n = 0;
        const Color g = GROUND;
        for (int y = int(feet.y + top); y < int(feet.y + bottom); ++y)
            for (int x = int(feet.x) - 30; x < int(feet.x) + 30; ++x) {
                const Color c = image.get_pixel(x, y);
                if (std::abs(c.r - g.r) + std::abs(c.g - g.g) + std::abs(c.b - g.b) < 0.02f) continue;
                sum += c.b - c.r, ++n;
            }
        // -1 is the least that blue minus red can be, so a wet low band without figure pixels
        // fails the first check below.
        return n ? sum / n : -1.0;
    };
    const float waterline = -float(depth);
    // With feet at 130 and a depth of 24 the waterline is at row 106. The low band covers rows 109
    // to 125 and the high one 50 to 102, so the rows beside the waterline fall in neither.
    const double dry_low = blueness(at[0], waterline + 3, -4), wet_low = blueness(at[1], waterline + 3, -4);
    const double dry_high = blueness(at[0], -80, waterline - 3), wet_high = blueness(at[1], -80, waterline - 3);
    EXPECT_GT(wet_low, dry_low + 0.06) << "under water: " << wet_low << " dry: " << dry_low;
    EXPECT_NEAR(wet_high, dry_high, 0.02) << "above the waterline nothing changes";
}

}  // namespace
}  // namespace qrv::models

namespace qrv::models {
namespace {

// Drives zombie_player_art directly through configure, update_heading and equip, where the tests
// above go through place and configure_unit.
TEST_F(CampaignInfantryGlTest, ArsenalFightersWithTheirWeapons) {
    // A fighter per weapon, firing ahead; the last one mid-throw with the grenade in hand.
    const int64_t weapons[] = {Gear::id(Gear::SPADE),   Gear::id(Gear::DOUBLE), Gear::id(Gear::MP18),
                               Gear::id(Gear::VICKERS), Gear::id(Gear::MAUSER), Gear::id(Gear::ENFIELD)};
    for (int facing = 0; facing < 2; ++facing) {
        const Vector2 ahead = facing == 0 ? Vector2{300, -10} : Vector2{-300, 60};
        std::vector<zombie_player_art*> arts;
        std::vector<combat::Runner*> fighters;
        // One round more than there are weapons: 0 to 5 shoot, and 6 is the thrower, at x = 520.
        for (size_t i = 0; i <= std::size(weapons); ++i) {
            combat::Runner* fighter = screen_->add_child(combat::Runner::make());
            auto* art = still_art<zombie_player_art>(fighter, {40.0f + 80.0f * float(i), 120.0f});
            art->configure(fighter, true);
            ASSERT_TRUE(art->is_configured());
            (void)art->update_heading(ahead);
            const bool thrower = i == std::size(weapons);
            // The thrower's index lies past the end of weapons, so he gets a fixed rifle instead
            // of a lookup.
            art->equip(thrower ? Gear::id(Gear::ENFIELD) : weapons[i]);
            if (thrower) {
                // The throw is written straight into the fighter's state, 0.3 s in. The check
                // after the measuring loop needs the art to report it still under way once the
                // four frames have run.
                fighter->throws.throw_elapsed = 0.3;
                fighter->throws.throw_target = fighter->get_position() + ahead;
            } else {
                art->set_trigger(1.0, true, fighter->get_position() + ahead);
                art->begin_shot(fighter->get_position() + ahead, false);
            }
            arts.push_back(art);
            fighters.push_back(fighter);
        }
        const Image image = settle_and_shoot("arsenal_fighters_" + std::to_string(facing));
        for (size_t i = 0; i < arts.size(); ++i) {
            const Vector2 at = fighters[i]->get_position();
            const Figure fig = measure(image, Rect2{at.x - 40, at.y - 110, 80, 120});
            EXPECT_GT(fig.opaque, 500) << i;
            EXPECT_GT(fig.dark, 30) << i;
            const std::optional<Vector2> muzzle = arts[i]->effect_anchor("muzzle");
            EXPECT_EQ(muzzle.has_value(), i != 0) << "the spade has no muzzle " << i;
            // The thrower, last in the row, has to report a muzzle but is left out of the check on
            // its side.
            if (muzzle && i + 1 < arts.size()) { EXPECT_EQ(muzzle->x > at.x, facing == 0) << i; }
        }
        EXPECT_TRUE(arts.back()->throwing_grenade());
        for (combat::Runner* fighter : fighters) fighter->get_parent()->remove_child(fighter);
    }
}

}  // namespace
}  // namespace qrv::models
