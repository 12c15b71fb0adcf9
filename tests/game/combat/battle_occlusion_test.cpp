// Silhouettes of units behind walls and trees: who gets one, in which tint, from which picture, and
// that copies live exactly as long as a unit stays hidden.
#include "game/combat/battle_occlusion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "battle_world.h"
#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/rig/rig_art.h"
#include "game/shell/coop.h"
#include "game/shell/project_theme.h"

using namespace combat_test;

namespace {

// Every call makes a new texture, so comparing textures tells which sprite a silhouette was taken
// from, even when two pictures look alike.
TextureRef picture(int w, int h) {
    auto img = Image::create(w, h, Image::Format::RGBA8);
    img->fill_rect({0, 0, w, h}, Color(0.5f, 0.4f, 0.3f, 1.0f));
    return ImageTexture::create_from_image(*img);
}

// A tint that was never set comes back as the default colour and not as a crash. The material
// itself must exist, so call this on a copy known to be there.
Color tint_of(const Sprite2D* copy) {
    const auto* p = copy->get_material()->get_shader_parameter("tint");
    return p ? std::get<Color>(*p) : Color();
}

// A running game with one wall and the occlusion node beside it in a sorted level. The tree owns
// all the nodes, and the pointers last as long as the Field.
struct Field {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Node2D* level = nullptr;
    BattleOcclusion* occlusion = nullptr;
    Sprite2D* wall = nullptr;

    // The options are built by a lambda called on the spot, because the game needs its root
    // factory when it is constructed. The root has to be a viewport, as the body sets its size.
    Field() : game([] {
          GameOptions o;
          o.make_root = [] { return std::make_unique<Viewport>("root"); };
          return o;
      }()) {
        game.tree().get_root()->as_viewport()->set_size({640, 360});
        auto level_node = std::make_unique<Node2D>("Level");
        // The pointer is taken before the move, which leaves `level_node` empty.
        level = level_node.get();
        game.tree().get_root()->add_child(std::move(level_node));
        level->set_y_sort_enabled(true);
        // A wall whose picture covers (270..330, 120..200); it sorts at its own foot, y 200.
        wall = level->make_child<Sprite2D>("Wall");
        wall->set_texture(picture(60, 80));
        wall->set_centered(false);
        wall->set_offset({-30, -80});
        wall->set_position({300, 200});
        wall->add_to_group("occluding_walls");
        occlusion = level->make_child<BattleOcclusion>();
    }
    // The group decides the side, friendly or hostile, and the point given is where the feet
    // stand.
    Soldier* unit(Vector2 at, std::string_view group) {
        auto* s = level->make_child<Soldier>();
        s->set_position(at);
        s->add_to_group(group);
        auto* art = s->make_child<Node2D>("Artwork");
        // Comes before the visible body on purpose: a search that took the first sprite without
        // checking visibility would pick this one.
        art->make_child<Sprite2D>("Hidden")->hide();
        auto* sprite = art->make_child<Sprite2D>("Body");
        sprite->set_texture(picture(32, 48));
        // The picture is 48 px tall and centred, so lifting it by 24 puts its lower edge at the
        // unit's position.
        sprite->set_offset({0, -24});
        return s;
    }
    void frame() { game.iterate(1.0 / 60.0); }
};

TEST(BattleOcclusion, WhoIsHiddenAndInWhichTint) {
    Field f;
    auto* tree = f.level->make_child<Sprite2D>("Canopy");
    // Centred on (520, 200), so it covers x 470 to 570 and y 170 to 230, clear of the wall and the
    // units around it.
    tree->set_texture(picture(100, 60));
    tree->set_position({520, 200});
    tree->add_to_group("occluding_walls");
    // Trees belong to both groups: the first makes them hide units, the second chooses the tree
    // tint and the tree's way of masking.
    tree->add_to_group("occluding_trees");
    auto wind = ShaderMaterial::create();
    wind->set_shader_parameter("straightening", 0.5);
    wind->set_shader_parameter("crown_sway", 2.8);
    tree->set_material(wind);

    Soldier* enemy = f.unit({300, 190}, "hostile_infantry");
    // At y 200, the same as the wall's sort point. A tie does not count as hidden.
    Soldier* level_with = f.unit({290, 200}, "hostile_infantry");
    Soldier* in_front = f.unit({310, 230}, "hostile_infantry");
    // Stands where he would be hidden, so being down is the one reason he gets no copy.
    Soldier* down = f.unit({305, 180}, "hostile_infantry");
    down->downed = true;
    Soldier* friend_ = f.unit({280, 170}, "friendly_units");
    Soldier* under_tree = f.unit({520, 190}, "friendly_units");
    Soldier* far_away = f.unit({80, 60}, "hostile_infantry");
    f.frame();

    struct Case {
        const char* name;
        Soldier* unit;
        Node* occluder;
        bool copied;
        Color tint;
    };
    const Case cases[] = {
        {"hidden enemy", enemy, f.wall, true, BattleOcclusion::HOSTILE},
        {"level with the sort point", level_with, f.wall, false, {}},
        {"in front", in_front, f.wall, false, {}},
        {"downed", down, f.wall, false, {}},
        {"friend", friend_, f.wall, true, BattleOcclusion::ALLIED},
        {"friend under a tree", under_tree, tree, true, BattleOcclusion::ALLIED_TREE},
        {"away from every occluder", far_away, f.wall, false, {}},
    };
    for (const Case& c : cases) {
        Sprite2D* copy = f.occlusion->get_copy(c.occluder, c.unit);
        // Stops the test if a copy is missing or not wanted; the line after it skips units that
        // rightly have none, before the pointer is used.
        ASSERT_EQ(copy != nullptr, c.copied) << c.name;
        if (!copy) continue;
        EXPECT_EQ(tint_of(copy), c.tint) << c.name;
        EXPECT_EQ(copy->get_texture(), c.unit->get_node_as<Sprite2D>("Artwork/Body")->get_texture()) << c.name;
    }
    // The enemy, the friend and the one under the tree. The total also rules out stray copies for
    // pairs the table does not ask about.
    EXPECT_EQ(f.occlusion->get_copy_count(), 3u);

    // The wall's overlay is a twin that only clips, above the level; the tree's carries the canopy's
    // picture, place and wind into the copy.
    auto* mask = dynamic_cast<Sprite2D*>(f.occlusion->get_mask(f.wall));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->get_texture(), f.wall->get_texture());
    // In this mode the twin's shape limits where its children appear but is not drawn itself, so
    // the wall is not painted twice.
    EXPECT_EQ(mask->get_clip_children_mode(), CanvasItem::ClipChildrenMode::ONLY);
    EXPECT_EQ(mask->get_effective_z_index(), BattleOcclusion::OVERLAY_DEPTH);
    EXPECT_EQ(mask->get_global_transform(), f.wall->get_global_transform());
    const auto& tree_copy = *f.occlusion->get_copy(tree, under_tree)->get_material();
    EXPECT_EQ(std::get<bool>(*tree_copy.get_shader_parameter("mask_tree")), true);
    // The canopy's straightening and crown sway travel as one pair, so the mask can bend with the
    // leaves.
    EXPECT_EQ(std::get<Vector2>(*tree_copy.get_shader_parameter("tree_wind")), Vector2(0.5f, 2.8f));
    EXPECT_EQ(std::get<Vector2>(*tree_copy.get_shader_parameter("tree_world_position")), Vector2(520, 200));
    // A colour serves here as four plain numbers: x, y, width and height. A centred picture of 100
    // by 60 starts at (-50, -30).
    const Color canopy_rect(-50, -30, 100, 60);
    EXPECT_EQ(std::get<Color>(*tree_copy.get_shader_parameter("tree_rect")), canopy_rect);

    // The copy follows the unit's picture and frame; a copy is reused while the unit stays hidden.
    Sprite2D* before = f.occlusion->get_copy(f.wall, enemy);
    auto* body = enemy->get_node_as<Sprite2D>("Artwork/Body");
    body->set_hframes(4);
    body->set_frame(2);
    body->set_flip_h(true);
    // Still behind the wall, at y 188 against 200, so the copy must follow and not be made anew.
    enemy->set_position({296, 188});
    f.frame();
    Sprite2D* after = f.occlusion->get_copy(f.wall, enemy);
    // The same node, not merely an equal one. The assertion comes first because the checks after
    // it read through the pointer.
    ASSERT_EQ(after, before);
    EXPECT_EQ(after->get_frame(), 2);
    EXPECT_TRUE(after->is_flipped_h());
    EXPECT_EQ(after->get_global_transform(), body->get_global_transform());
    // The left, top, right and bottom of the frame within the sheet. Frame 2 of 4 runs from 2/4 to
    // 3/4, so 0.5 to 0.75 across and the full height.
    const Color uv = std::get<Color>(*after->get_material()->get_shader_parameter("frame_uv"));
    EXPECT_EQ(uv, Color(0.5f, 0.0f, 0.75f, 1.0f));

    // Stepping out of hiding frees that copy only; no occluder on screen frees everything.
    enemy->set_position({300, 240});
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy(f.wall, enemy), nullptr);
    // The friend behind the wall and the one under the tree keep theirs.
    EXPECT_EQ(f.occlusion->get_copy_count(), 2u);
    // Far to the right of the 640 px view, so the wall is off screen without being hidden, while
    // the tree is hidden where it stands. Both ways of leaving the picture are covered.
    f.wall->set_position({2000, 200});
    tree->hide();
    f.frame();
    // A second frame leaves time for nodes queued for deletion to go, since the child count below
    // must be zero.
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy_count(), 0u);
    EXPECT_EQ(f.occlusion->get_mask(f.wall), nullptr);
    EXPECT_EQ(f.occlusion->get_child_count(), 0) << "copies and overlays are gone";
}

TEST(BattleOcclusion, TheRealSoldiersOnFootShowBehindAWall) {
    Field f;
    Node2D* fighter = f.level->add_child(Runner::make());
    Rifleman* rifleman = f.level->add_child(Rifleman::make());
    rifleman->stand_in_formation(-1.0f);  // shows its standing frame
    AllyRifleman* squadmate = f.level->add_child(AllyRifleman::make());
    squadmate->set_weapon(false);
    AllyRifleman* gunner = f.level->add_child(AllyRifleman::make());
    gunner->set_loadout(0);  // presents its rig art instead of the sheet
    // The rig art is used as the expected source below, so without it the table would hold a null
    // pointer.
    ASSERT_NE(gunner->rig_art, nullptr);
    struct Case {
        const char* name;
        Node2D* unit;
        const Sprite2D* source;
        Color tint;
    };
    const Case cases[] = {
        {"fighter", fighter, fighter->get_node_as<Sprite2D>("Artwork/Character"), BattleOcclusion::ALLIED},
        {"rifleman", rifleman, rifleman->sprite, BattleOcclusion::HOSTILE},
        {"squadmate", squadmate, squadmate->sprite, BattleOcclusion::ALLIED},
        {"squadmate with rig art", gunner, gunner->rig_art, BattleOcclusion::ALLIED},
    };
    // All four share one spot behind the wall. Copies are looked up by occluder and unit together,
    // so they do not get in each other's way.
    for (const Case& c : cases) c.unit->set_position({300, 190});
    f.frame();
    for (const Case& c : cases) {
        ASSERT_NE(c.source, nullptr) << c.name;
        // Two missing textures would compare equal, so the source must be shown to have one before
        // the copy is compared with it.
        ASSERT_NE(c.source->get_texture(), nullptr) << c.name;
        Sprite2D* copy = f.occlusion->get_copy(f.wall, c.unit);
        ASSERT_NE(copy, nullptr) << c.name << " behind the wall gets a silhouette";
        EXPECT_EQ(copy->get_texture(), c.source->get_texture()) << c.name;
        EXPECT_EQ(tint_of(copy), c.tint) << c.name;
    }
}

TEST(BattleOcclusion, TheSourcePictureAndTheDrawnPosition) {
    Field f;
    Soldier* unit = f.unit({300, 190}, "hostile_infantry");
    // While visible, this sprite is preferred to the body under Artwork. Its picture is a texture
    // of its own, so the check can tell the two apart.
    auto* infantry = unit->make_child<Sprite2D>("CampaignInfantry");
    infantry->set_texture(picture(20, 30));
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy(f.wall, unit)->get_texture(), infantry->get_texture());
    // A hidden or clear source falls back to the first visible art sprite.
    infantry->set_modulate(Color(1, 1, 1, 0));
    f.frame();
    const TextureRef art = unit->get_node_as<Sprite2D>("Artwork/Body")->get_texture();
    EXPECT_EQ(f.occlusion->get_copy(f.wall, unit)->get_texture(), art);
    // A mode's own presentation comes first (but a visible CampaignInfantry replaces it).
    auto* presentation = f.level->make_child<Sprite2D>("Presentation");
    presentation->set_texture(picture(10, 10));
    // Removed so that it cannot take the place of the presentation sprite set up here.
    infantry->queue_free();
    // Both sides of the map are instance ids and not pointers, so an entry does not keep either
    // node alive.
    f.occlusion->alternate_sources[unit->get_instance_id()] = presentation->get_instance_id();
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy(f.wall, unit)->get_texture(), presentation->get_texture());
    // A unit with nothing to show gets nothing.
    presentation->hide();
    // With the presentation hidden too, no source is left and the copy must go, though the unit
    // still stands behind the wall.
    unit->get_node_as<Sprite2D>("Artwork/Body")->hide();
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy(f.wall, unit), nullptr);
    // Gives the unit a picture again for the last part. The presentation stays hidden, so the body
    // becomes the source once more.
    unit->get_node_as<Sprite2D>("Artwork/Body")->show();

    // Inside the frame the copy sits where the unit is drawn.
    f.occlusion->actor_visual_position = [](const Node2D& n) { return n.get_global_position() + Vector2{3, -2}; };
    f.frame();
    Sprite2D* copy = f.occlusion->get_copy(f.wall, unit);
    ASSERT_NE(copy, nullptr);
    // The body's origin is the unit's own (300, 190), so with the shift of (3, -2) the copy
    // belongs at (303, 188). The picture's offset is not part of the transform.
    const Vector2 moved = unit->get_node_as<Sprite2D>("Artwork/Body")->get_global_transform().origin + Vector2(3, -2);
    EXPECT_EQ(copy->get_global_transform().origin, moved);
}

TEST(BattleOcclusion, PvPTintsBySideAndACopyKeepsItsTint) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("occlusion_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Field f;
    shell::CoopOptions options;
    options.settings_file = dir / "game_settings.cfg";
    shell::Coop* coop = shell::Coop::install(f.game, std::move(options));
    coop->mode = "pvp";
    coop->teams = {1, 1, 0, 0};
    // Seat 1 belongs to team 1 in the list above, so the local player's side is team 1.
    coop->seat = 1;
    // The groups are set against the teams on purpose: this one is in the hostile group but on the
    // player's team, the opponent the reverse. In PvP the team has to win.
    Soldier* mate = f.unit({300, 190}, "hostile_infantry");
    mate->team = 1;
    Soldier* opponent = f.unit({310, 185}, "friendly_units");
    opponent->team = 0;
    f.frame();
    EXPECT_EQ(tint_of(f.occlusion->get_copy(f.wall, mate)), BattleOcclusion::ALLIED);
    EXPECT_EQ(tint_of(f.occlusion->get_copy(f.wall, opponent)), BattleOcclusion::HOSTILE);
    // He changes sides while hidden. His copy is reused, and the tint was given when it was made,
    // so it stays allied.
    mate->team = 0;
    f.frame();
    EXPECT_EQ(tint_of(f.occlusion->get_copy(f.wall, mate)), BattleOcclusion::ALLIED) << "set once";
    fs::remove_all(dir);
}

TEST(BattleOcclusion, PolygonWallsClipByTheirOutline) {
    Field f;
    // Takes the Field's own wall out of play, leaving the polygon as the one occluder.
    f.wall->remove_from_group("occluding_walls");
    auto* holder = f.level->make_child<Node2D>("Ruin");
    holder->set_position({200, 220});
    auto* wall = holder->make_child<Polygon2D>("Rubble");
    // Placed under a holder at (200, 220), the outline covers x 160 to 240 and y 130 to 220.
    wall->set_polygon({{-40, -90}, {40, -90}, {40, 0}, {-40, 0}});
    wall->add_to_group("occluding_walls");
    // Its parent does not sort: the parent's position is the sort point.
    Soldier* unit = f.unit({200, 215}, "hostile_infantry");
    f.frame();
    auto* mask = dynamic_cast<Polygon2D*>(f.occlusion->get_mask(wall));
    ASSERT_NE(mask, nullptr);
    // The mask takes over the outline itself, so the silhouette is cut to the rubble's shape.
    EXPECT_EQ(mask->get_polygon(), wall->get_polygon());
    EXPECT_NE(f.occlusion->get_copy(wall, unit), nullptr);
    // One pixel in front of the holder's y of 220, and the copy goes. At 215 the unit was behind
    // it.
    unit->set_position({200, 221});
    f.frame();
    EXPECT_EQ(f.occlusion->get_copy(wall, unit), nullptr);
}

}  // namespace
