// The weapon lab: its list over the catalog, the preview's geometry, editing by dragging and by the
// fields, the anchor file it saves and reads, the storage button and the way out.
#include "game/labs/weapon_lab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/platform/fake_system_bridge.h"
#include "engine/platform/fake_web_page_bridge.h"
#include "engine/platform/game_pack.h"
#include "engine/io/content.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/option_button.h"
#include "engine/ui/spin_box.h"
#include "game/combat/gun_effects.h"
#include "game/labs/preview_geometry.h"
#include "game/labs/sandbox.h"
#include "game/labs/test_fire.h"
#include "game/labs/weapon_preview.h"
#include "game/rig/attachment.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "lab_fixture.h"

namespace labs_test {
namespace {

namespace fs = std::filesystem;
using qrv::Vector2;
using qrv::Vector2i;
using qrv::labs::PreviewGeometry;
using qrv::labs::WeaponLab;
using qrv::rig::Catalog;

// A file that cannot be opened gives an empty string rather than an error, so a missing file shows
// up as a failed comparison in the test that reads it.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. The parent folders are made first because an ofstream creates a file
// but not the folders above it.
void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the next line opens a lab that reads it.
    std::ofstream(p) << text;
}

// Fixture that opens labs against fake bridges. The test keeps a shared handle on each bridge, so
// it can read what a lab asked for, even after that lab has been replaced by another scene.
class WeaponLabTest : public LabFixture {
  public:
    std::shared_ptr<qrv::FakeSystemBridge> system = std::make_shared<qrv::FakeSystemBridge>();
    // Null unless a test sets it, and then open_lab leaves the lab's own page bridge alone. Set it
    // before calling open_lab: a lab that is already open does not pick it up.
    std::shared_ptr<qrv::FakeWebPageBridge> web;

    fs::path folder() { return data.path() / "weapon_lab"; }
    fs::path file() { return folder() / "anchors.json"; }

    // The lab as the scene builds it, with the test's system (and page, when given).
    WeaponLab* open_lab(qrv::rig::RigPictures* pictures = nullptr) {
        // The fields are filled before the lab is handed to the tree, so they are in place when
        // the scene starts. The tree then owns the lab.
        auto lab = std::make_unique<WeaponLab>();
        lab->system = system;
        if (web) lab->web = web;
        lab->picture_store = pictures;
        tree().change_scene_to_node(std::move(lab));
        frames(2);
        // Null when the current scene is not a weapon lab, which is why the tests assert on the
        // result. The pointer does not own the lab and goes stale at the next scene change,
        // including the next open_lab.
        return dynamic_cast<WeaponLab*>(tree().get_current_scene());
    }
    // Finds the row by id, so that the tests do not depend on the catalog's order. Gives -1 for an
    // id that is not listed.
    int row_of(WeaponLab& lab, std::string_view id) {
        for (size_t i = 0; i < lab.rows().size(); ++i)
            if (lab.rows()[i]->id == id) return int(i);
        return -1;
    }
    // Position of a kind among the active view's points, the same number that select_point takes
    // and the point picker reports. It depends on the item and configuration chosen, so look it up
    // after selecting them; -1 when the view lacks the kind.
    int kind_index(WeaponLab& lab, std::string_view kind) {
        int i = 0;
        for (const auto& e : lab.current_points()) {
            if (e.kind == kind) return i;
            ++i;
        }
        return -1;
    }
    // Where a point lies in preview pixels under the geometry of this moment; a new zoom, item or
    // mirroring makes an earlier result stale. The active view must have the kind, since the
    // looked-up value is dereferenced unchecked.
    Vector2 on_preview(WeaponLab& lab, std::string_view kind) {
        return lab.geometry().to_preview(*lab.current_points().get(kind));
    }
};

// What the lab's widgets should show once an item is selected in its base configuration.
struct ItemCase {
    std::string id;
    std::vector<std::string> configurations;  // the picker's labels; empty: hidden
    std::string kind;
    size_t points;
    std::string details;
    // `fires` covers four widgets: the shoot and burst buttons are enabled, and the listen button
    // and casings box are visible. `unload` covers the visibility of the unload button.
    bool fires, unload;
    // Empty means the size label is not checked for this item.
    std::string size;
};

// One lab instance goes through the starting state, then the table, then the configurations and
// the denser texture, so each selection also has to replace what the previous item left in the
// widgets.
TEST_F(WeaponLabTest, ListsTheCatalogWithItsPickersDetailsAndButtons) {
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < lab->list()->get_item_count(); ++i) {
        names.push_back(lab->list()->get_item_text(i));
        EXPECT_EQ(lab->list()->get_item_tooltip(i), names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Webley Mk VI", "Mauser C96", "Luger", "Винтовка Enfield",
                                               "Винтовка Mauser", "Lewis", "MG 08/15", "Ручная граната", "Аптечка",
                                               "Граната с рукояткой", "Кружка с чаем"}));
    EXPECT_EQ(lab->list()->get_fixed_icon_size(), (Vector2i{38, 22}));
    // The start: the revolver, its first kind, zoom 5, points shown, not mirrored, casings on.
    EXPECT_EQ(lab->list()->get_selected(), 0);
    EXPECT_EQ(lab->active_item->id, "webley");
    EXPECT_EQ(lab->point_id, "grip");
    EXPECT_DOUBLE_EQ(lab->zoom_slider()->get_value(), 5.0);
    EXPECT_TRUE(lab->points_box()->is_pressed());
    EXPECT_FALSE(lab->mirror_box()->is_pressed());
    EXPECT_TRUE(lab->casings_box()->is_pressed());
    EXPECT_FALSE(lab->dirty);

    // The rates are rounded shots per minute. The Lewis waits 0.108 s between shots: 60 / 0.108 =
    // 555.6, shown as 556.
    const std::vector<ItemCase> cases = {
        {"webley", {}, "Револьвер", 3, "125 выстр./мин  ·  Звук выстрела", true, true, ""},
        {"captured_dark", {"Базовая версия", "Приклад"}, "Пистолет", 3, "125 выстр./мин  ·  Звук выстрела", true,
         false, ""},
        {"enfield",
         {"Базовая версия", "Оптика", "Штык", "Оптика и штык"},
         "Винтовка",
         4,
         "136 выстр./мин  ·  Звук выстрела",
         true,
         false,
         "44 × 12 px"},
        {"lewis", {}, "Ручной пулемёт", 4, "556 выстр./мин  ·  5 звуков по кругу", true, false, ""},
        {"mg08", {}, "Ручной пулемёт", 4, "556 выстр./мин  ·  Звук выстрела", true, false, ""},
        {"grenade", {}, "Метательное", 1, "", false, false, ""},
        {"medkit", {}, "Метательное", 1, "", false, false, ""},
        {"tea", {}, "Предмет", 1, "", false, false, ""},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.id);
        lab->select_item(row_of(*lab, c.id));
        // Selecting an item activates its base configuration, whose id is the item's own.
        EXPECT_EQ(lab->configuration->id, c.id);
        EXPECT_EQ(lab->name_label()->get_text(), std::string(Catalog::find(c.id)->name));
        EXPECT_EQ(lab->kind_label()->get_text(), c.kind);
        EXPECT_EQ(lab->modification_picker()->is_visible(), !c.configurations.empty());
        std::vector<std::string> labels;
        for (int32_t i = 0; i < lab->modification_picker()->get_item_count(); ++i)
            labels.push_back(lab->modification_picker()->get_item_text(i));
        // A hidden picker's entries are not compared; for those items its visibility is the whole
        // check.
        if (!c.configurations.empty()) {
            EXPECT_EQ(labels, c.configurations);
        }
        EXPECT_EQ(size_t(lab->point_picker()->get_item_count()), c.points);
        EXPECT_EQ(lab->point_picker()->get_item_text(0), "Основной хват");
        EXPECT_EQ(lab->details_label()->get_text(), c.details);
        EXPECT_EQ(lab->shoot_button()->is_disabled(), !c.fires);
        EXPECT_EQ(lab->burst_button()->is_disabled(), !c.fires);
        EXPECT_EQ(lab->listen_button()->is_visible(), c.fires);
        EXPECT_EQ(lab->casings_box()->is_visible(), c.fires);
        EXPECT_EQ(lab->unload_button()->is_visible(), c.unload);
        if (!c.size.empty()) {
            EXPECT_EQ(lab->size_label()->get_text(), c.size);
        }
        EXPECT_TRUE(lab->picture_shown());
    }

    // "Оптика" edits the scoped rifle's own view, under the base item's name.
    lab->select_item(row_of(*lab, "enfield"));
    // Moved off the default first; left at 5, the zoom check below would pass even if nothing
    // reset it.
    lab->zoom_slider()->set_value(9);
    // Index into the picker's labels: 0 is the base version, 1 the scope.
    lab->select_configuration(1);
    EXPECT_EQ(lab->configuration->id, "enfield_scoped");
    EXPECT_EQ(lab->active_view.key, "profile");
    EXPECT_EQ(lab->name_label()->get_text(), "Винтовка Enfield");
    EXPECT_EQ(lab->kind_label()->get_text(), "Винтовка");
    EXPECT_DOUBLE_EQ(lab->zoom_slider()->get_value(), 5.0) << "a new configuration resets the zoom";
    lab->select_point(kind_index(*lab, "muzzle"));
    lab->set_point({40, 6});
    // Edits are keyed by configuration id and view key, so moving the scoped rifle's muzzle leaves
    // "enfield/profile" alone.
    EXPECT_TRUE(lab->edits.count("enfield_scoped/profile"));

    // The medkit, 3 texels per art pixel: a third of its size shown, X and Y stay in texels.
    lab->select_item(row_of(*lab, "medkit"));
    // The expected texts are built from the loaded picture's size, so they follow the asset. The
    // division drops the remainder: a texture of 34 × 22 reads 11 × 7.
    const Vector2i texture = qrv::rig::RigPictures::of(*lab)->size(Catalog::find("medkit")->views[0].texture);
    EXPECT_EQ(lab->size_label()->get_text(),
              std::to_string(texture.x / 3) + " × " + std::to_string(texture.y / 3) + " px");
    EXPECT_EQ(lab->size_label()->get_tooltip_text(), "Исходник " + std::to_string(texture.x) + " × " +
                                                         std::to_string(texture.y) +
                                                         " px. Поля X и Y используют исходные пиксели.");
    // The fields allow the same 32 texels beyond each edge as dragging does: a width of 34 gives a
    // range from -32 to 66.
    EXPECT_DOUBLE_EQ(lab->x_field()->get_max(), texture.x + 32.0);
    EXPECT_DOUBLE_EQ(lab->x_field()->get_min(), -32.0);
    EXPECT_DOUBLE_EQ(lab->x_field()->get_value(), 15.0);
    lab->select_item(row_of(*lab, "webley"));
    // The medkit's tooltip must not linger on the next item.
    EXPECT_EQ(lab->size_label()->get_tooltip_text(), "");
}

// Checks horizontal edges and the preview's height; a control lying below the window's bottom edge
// would still pass.
TEST_F(WeaponLabTest, EveryControlFitsTheWidthOfEveryWindowOfTheLayoutTable) {
    for (Vector2i size : {Vector2i{1920, 1080}, Vector2i{1280, 720}, Vector2i{960, 540}, Vector2i{640, 360},
                          Vector2i{500, 900}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        // Each size starts the game afresh, so the lab is laid out for that window from the
        // beginning and not resized into it.
        start(size);
        WeaponLab* lab = open_lab();
        ASSERT_NE(lab, nullptr);
        frames(2);
        const float width = lab->get_size().x;
        EXPECT_FLOAT_EQ(width, float(size.x)) << "the lab leaves the scaling as it finds it";
        // The element type is spelled out because the pointers are of different widget classes,
        // and a braced list in a range-for cannot deduce a common base.
        for (qrv::Control* c : std::initializer_list<qrv::Control*>{
                 lab->save_button(), lab->storage_button(), lab->exit_button(), lab->list(), lab->preview(),
                 lab->shoot_button(), lab->listen_button(), lab->x_field(), lab->y_field(), lab->point_picker(),
                 lab->zoom_slider(), lab->details_label()}) {
            const qrv::Rect2 r = c->get_global_rect();
            EXPECT_GE(r.position.x, 0.0f) << c->get_name();
            // Half a pixel of slack absorbs fractional layout positions.
            EXPECT_LE(r.position.x + r.size.x, width + 0.5f) << c->get_name();
            EXPECT_GT(r.size.x, 0.0f) << c->get_name();
        }
        EXPECT_GE(lab->preview()->get_size().y, 160.0f);
    }
}

// Recomputes the expected scale and box for each case, then checks the two mappings against each
// other over the texture and its margin.
TEST(PreviewGeometryTest, TexelsAndPreviewPixelsRoundTripMirroredOrNotAndStayBounded) {
    struct Case {
        Vector2i texture;
        Vector2 area;
        float zoom, density;
    };
    // Traced scales: the first case could fit at 556 / 44 = 12.6, so zoom 5 holds. The medkit gets
    // 5 / 3 = 1.67. The third fits at 256 / 44 = 5.82, far below its zoom of 48. The last gets 7 /
    // 1.25 = 5.6, under its fit of 487 / 57 = 8.5.
    const std::vector<Case> cases = {
        {{44, 12}, {600, 400}, 5, 1},   // zoom rules
        {{34, 22}, {600, 400}, 5, 3},   // the medkit: 3 texels per art pixel
        {{44, 12}, {300, 200}, 48, 1},  // the fit rules
        {{57, 16}, {531, 377}, 7, 1.25f},
    };
    for (const Case& c : cases) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::to_string(c.texture.x) + " zoom " + std::to_string(c.zoom) + (mirrored ? " mirrored" : ""));
            const PreviewGeometry g = PreviewGeometry::compute(c.texture, c.area, c.zoom, c.density, mirrored);
            ASSERT_TRUE(g.valid);
            // The fit keeps 44 pixels of the width and 70 of the height free, and the tighter axis
            // decides.
            const float fit = std::min((c.area.x - 44) / c.texture.x, (c.area.y - 70) / c.texture.y);
            EXPECT_FLOAT_EQ(g.scale, std::min(c.zoom / c.density, fit));
            // The box is centred and its corner rounded to whole pixels. For the first case the
            // picture is 220 × 60, so the corner is at (190, 170).
            EXPECT_FLOAT_EQ(g.box.position.x, std::round((c.area.x - c.texture.x * g.scale) / 2));
            EXPECT_FLOAT_EQ(g.box.position.y, std::round((c.area.y - c.texture.y * g.scale) / 2));
            // The range ends exactly at the 32-texel margin. Beyond it to_texel clamps, and the
            // round trip would no longer hold.
            for (int x = -32; x <= c.texture.x + 32; x += 3)
                for (int y = -32; y <= c.texture.y + 32; y += 5) {
                    // Exact equality is right here because to_texel answers whole texels, so small
                    // float errors in the preview position round away.
                    const Vector2 q = g.to_preview(Vector2(float(x), float(y)));
                    ASSERT_EQ(g.to_texel(q), (Vector2i{x, y})) << x << "," << y;
                    // A pointer within a third of a texel still lands on it.
                    ASSERT_EQ(g.to_texel(q + Vector2{g.scale * 0.3f, -g.scale * 0.3f}), (Vector2i{x, y}));
                }
            // Mirroring flips x inside the same box.
            const float right = g.box.position.x + g.box.size.x;
            // In the first case texel 0 lies at x = 190, or at 190 + 220 = 410 when mirrored.
            EXPECT_FLOAT_EQ(g.to_preview({0, 0}).x, mirrored ? right : g.box.position.x);
            // Far outside: 32 texels beyond the edge.
            EXPECT_EQ(g.to_texel({-5000, -5000}), (mirrored ? Vector2i{c.texture.x + 32, -32} : Vector2i{-32, -32}));
            // Mirrored, the far right of the preview lies beyond texel 0, so x stops at -32.
            // Mirroring leaves y alone.
            EXPECT_EQ(g.to_texel({9000, 9000}), (mirrored ? Vector2i{-32, c.texture.y + 32}
                                                          : Vector2i{c.texture.x + 32, c.texture.y + 32}));
            // Density cancels out while the zoom decides the scale: the medkit's 5 / 3 × 3 / 5 is
            // 1, the same as for a texture of density 1 at zoom 5.
            EXPECT_FLOAT_EQ(g.effect_scale(), g.scale * c.density / 5);
            // The floor lies 20 effect units under the picture but at least 12 pixels above the
            // bottom of the area. In the first case that is 170 + 60 + 20 = 250, well above the
            // limit of 388.
            EXPECT_FLOAT_EQ(g.floor_line(), std::min(g.box.position.y + g.box.size.y + 20 * g.effect_scale(), c.area.y - 12));
        }
    }
    // At the default zoom with room to spare the test fire runs at scale 1.
    EXPECT_FLOAT_EQ(PreviewGeometry::compute({44, 12}, {600, 400}, 5, 1, false).effect_scale(), 1.0f);
    // A picture with a zero side divides nothing: no box, no mapping.
    for (Vector2i t : {Vector2i{0, 12}, Vector2i{44, 0}, Vector2i{0, 0}}) {
        const PreviewGeometry g = PreviewGeometry::compute(t, {600, 400}, 5, 1, false);
        EXPECT_FALSE(g.valid);
        EXPECT_FLOAT_EQ(g.scale, 0.0f);
    }
    // The step comes out in whole pixels even for a fractional scale, as 9.4 shows.
    EXPECT_FLOAT_EQ(PreviewGeometry::grid_step(5), 12.0f);
    EXPECT_FLOAT_EQ(PreviewGeometry::grid_step(9.4f), 19.0f);
}

// The steps build on one another: the muzzle keeps the position each stage leaves it in until the
// view is reset.
TEST_F(WeaponLabTest, PointsAreDraggedOnThePreviewOrTyped) {
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    lab->select_item(row_of(*lab, "enfield"));
    ASSERT_TRUE(lab->geometry().valid);
    EXPECT_GT(lab->preview()->get_size().x, 300.0f);
    // Taken once, while the muzzle is at its default (41, 3). Later pointer positions are offsets
    // from this spot, not from wherever the point has moved since.
    const Vector2 muzzle = on_preview(*lab, "muzzle");

    // 13 pixels or more from every point: nothing chosen, no drag.
    EXPECT_FALSE(lab->press_preview(muzzle + Vector2{0, 13}));
    EXPECT_FALSE(lab->dragging);
    EXPECT_EQ(lab->point_id, "grip");
    // Near the muzzle: it is chosen and follows the pointer texel by texel.
    EXPECT_TRUE(lab->press_preview(muzzle + Vector2{3, 2}));
    EXPECT_TRUE(lab->dragging);
    EXPECT_EQ(lab->point_id, "muzzle");
    EXPECT_EQ(lab->point_picker()->get_selected(), kind_index(*lab, "muzzle"));
    const float s = lab->geometry().scale;
    // The point takes the texel under the pointer. Two scale units right and one up from (41, 3)
    // give (43, 2); the small offset of the press is not carried along.
    lab->move_preview(muzzle + Vector2{2 * s, -1 * s});
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{43, 2}));
    EXPECT_TRUE(lab->dirty);
    EXPECT_EQ(lab->feedback_label()->get_text(), "Есть несохранённые правки.");
    EXPECT_DOUBLE_EQ(lab->x_field()->get_value(), 43.0);
    EXPECT_DOUBLE_EQ(lab->y_field()->get_value(), 2.0);
    // Dragged far outside, it stops 32 texels beyond the edge.
    lab->move_preview({-4000, 4000});
    // The Enfield's texture is 44 × 12, so the lower bound of y is 12 + 32 = 44.
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{-32, 12 + 32}));
    lab->release_preview();
    EXPECT_FALSE(lab->dragging);
    lab->move_preview(muzzle);
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{-32, 44})) << "no drag after the release";

    // Typed: 1000 into X gives the texture width + 32.
    lab->x_field()->set_value(1000);
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{44 + 32, 44}));
    // Typed values end up on whole texels: 3.4 becomes 3.
    lab->y_field()->set_value(3.4);
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{76, 3}));
    // Points hidden: the preview takes no press.
    lab->points_box()->set_pressed(false);
    EXPECT_FALSE(lab->press_preview(on_preview(*lab, "grip")));

    // "Сбросить точки" drops the view's edits; without edits it changes nothing.
    lab->reset_view();
    EXPECT_EQ(*lab->current_points().get("muzzle"), (Vector2{41, 3}));
    EXPECT_EQ(lab->feedback_label()->get_text(), "Точки сброшены.");
    EXPECT_FALSE(lab->edits.count("enfield/profile"));
    // Saving clears the dirty flag, so the next reset shows that dropping no edits does not set it
    // again.
    ASSERT_TRUE(lab->save_points());
    lab->reset_view();
    EXPECT_FALSE(lab->dirty);
    // Choosing another item keeps the edits.
    lab->set_point({1, 1});
    lab->select_item(row_of(*lab, "lewis"));
    lab->select_item(row_of(*lab, "enfield"));
    EXPECT_TRUE(lab->dirty);
    EXPECT_TRUE(lab->edits.count("enfield/profile"));
}

// Fires through the lab's own methods and reads the result from the effects' live rounds and the
// record of sounds played.
TEST_F(WeaponLabTest, TheTestFireShootsFromTheMuzzleOnThePreview) {
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    lab->select_item(row_of(*lab, "enfield"));
    lab->shoot_preview();
    // A reference to the live list, not a copy: after mirroring and a second shot it shows the new
    // round, and the size check below relies on that.
    const auto& rounds = lab->test_fire()->effects()->get_rounds();
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0]->origin, on_preview(*lab, "muzzle"));
    EXPECT_EQ(rounds[0]->direction, (Vector2{1, 0}));
    lab->mirror_box()->set_pressed(true);
    EXPECT_TRUE(lab->test_fire()->effects()->get_rounds().empty()) << "mirroring resets the test fire";
    lab->shoot_preview();
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0]->direction, (Vector2{-1, 0}));
    // The grenade has no muzzle: nothing fires.
    lab->select_item(row_of(*lab, "grenade"));
    // Called directly, since the disabled button does not stop code from calling the method; the
    // method itself has to cope with a missing muzzle.
    lab->shoot_preview();
    EXPECT_TRUE(lab->test_fire()->effects()->get_rounds().empty());
    // Held burst fire keeps the Lewis's own rate: 0.108 s lengthened to whole frames, 7 of them.
    lab->select_item(row_of(*lab, "lewis"));
    // The record of played sounds keeps growing, so the burst is measured as a difference from
    // here.
    const size_t before = lab->test_fire()->played().size();
    lab->start_burst();
    // At 60 frames a second 0.108 s is 6.48 frames, rounded up to 7. Shots fall at the start,
    // after 7 frames and after 14, which makes three.
    frames(14);
    EXPECT_EQ(lab->test_fire()->played().size() - before, 3u);
    lab->stop_burst();
    // Twenty frames would hold at least two more shots at that rate, so an unchanged count shows
    // that the burst has ended.
    frames(20);
    EXPECT_EQ(lab->test_fire()->played().size() - before, 3u);
}

// Follows the points through the whole loop: written by the lab, looked up by the catalog and by a
// rig, read back by a new lab, and finally read from files the lab did not write.
TEST_F(WeaponLabTest, SavedPointsReadBackAndReachTheCatalog) {
    // No file yet: saving writes an empty "anchors" object.
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->feedback_label()->get_text(), "");
    ASSERT_TRUE(lab->save_points());
    // Compared byte for byte, so the tabs, the key order and the closing newline are part of what
    // is checked.
    EXPECT_EQ(read_text(file()), "{\n\t\"anchors\": {},\n\t\"version\": 1\n}\n");
    EXPECT_EQ(lab->feedback_label()->get_text(), "Точки сохранены · anchors.json");

    lab->select_item(row_of(*lab, "webley"));
    lab->select_point(kind_index(*lab, "muzzle"));
    lab->set_point({21, 4});
    lab->select_item(row_of(*lab, "enfield"));
    lab->select_point(kind_index(*lab, "ejection"));
    lab->set_point({17, 1});
    lab->select_point(kind_index(*lab, "grip"));
    lab->set_point({14, 9});
    ASSERT_TRUE(lab->save_points());
    EXPECT_FALSE(lab->dirty);
    EXPECT_FALSE(fs::exists(folder() / "anchors.json.next"));
    // Keys come out sorted whatever the order of editing: the webley was edited first but stands
    // last, and within the Enfield "ejection" precedes "grip". Points that were not moved are not
    // written.
    EXPECT_EQ(read_text(file()),
              "{\n\t\"anchors\": {\n\t\t\"enfield/profile\": {\n\t\t\t\"ejection\": [\n\t\t\t\t17,\n\t\t\t\t1\n\t\t\t],\n"
              "\t\t\t\"grip\": [\n\t\t\t\t14,\n\t\t\t\t9\n\t\t\t]\n\t\t},\n\t\t\"webley/profile\": {\n\t\t\t\"muzzle\": "
              "[\n\t\t\t\t21,\n\t\t\t\t4\n\t\t\t]\n\t\t}\n\t},\n\t\"version\": 1\n}\n");
    // A copy, because the lab that holds the original is gone once the scene changes.
    const WeaponLab::Edits saved = lab->edits;

    // A fighter's weapon is looked up with the saved points; the kinds not written keep their defaults.
    const auto& enfield = Catalog::find("enfield")->views[0];
    qrv::rig::AnchorPoints points = Catalog::points(qrv::rig::RigPictures::of(*game), "enfield", enfield);
    EXPECT_EQ(points.get("grip"), Vector2(14, 9));
    EXPECT_EQ(points.get("ejection"), Vector2(17, 1));
    EXPECT_EQ(points.get("muzzle"), Vector2(41, 3));
    // And a fighter's rig holding the Enfield finds the ejection port where the lab put it: one
    // texel right of and one above its default.
    auto* rig = game->tree().get_root()->add_child(std::make_unique<qrv::rig::Rig>());
    // The rig must be assembled before a weapon can be put in its hand.
    ASSERT_TRUE(rig->assemble(qrv::rig::Rig::MANUAL_ENFIELD));
    ASSERT_TRUE(qrv::rig::Attachment::equip(*rig, "enfield"));
    const qrv::rig::AnchorPoints held = qrv::rig::Attachment::points_in_weapon(*rig, "enfield");
    // A path with no file makes the lookup fall back to the defaults. Comparing the two lookups on
    // one rig cancels out whatever the two have in common and leaves just the shift made in the
    // lab.
    const fs::path none = data.path() / "no_such_anchors.json";
    const qrv::rig::AnchorPoints plain = qrv::rig::Attachment::points_in_weapon(*rig, "enfield", none);
    ASSERT_TRUE(held.has("ejection") && plain.has("ejection"));
    EXPECT_NEAR(held.get("ejection")->x - plain.get("ejection")->x, 1.0f, 1e-4);  // 17 against 16
    EXPECT_NEAR(held.get("ejection")->y - plain.get("ejection")->y, -1.0f, 1e-4);  // 1 against 2
    rig->queue_free();

    // A new lab reads them back.
    tree().change_scene_to("dev/sandbox");
    frames(2);
    lab = open_lab();
    ASSERT_NE(lab, nullptr);
    // Compares the whole map, so an extra or lost key fails as well as a changed point.
    EXPECT_EQ(lab->edits, saved);
    EXPECT_FALSE(lab->dirty);
    // Dropping a view's edits drops its key from the next file.
    lab->select_item(row_of(*lab, "webley"));
    lab->reset_view();
    ASSERT_TRUE(lab->save_points());
    EXPECT_EQ(read_text(file()).find("webley"), std::string::npos);

    // A file of another version is unreadable: no edits, and the next save replaces it.
    write_text(file(), "{\"version\": 2, \"anchors\": {\"enfield/profile\": {\"grip\": [1, 1]}}}");
    lab = open_lab();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->edits.empty());
    EXPECT_EQ(lab->feedback_label()->get_text(), "Не удалось прочитать сохранённые точки.");
    ASSERT_TRUE(lab->save_points());
    EXPECT_EQ(read_text(file()), "{\n\t\"anchors\": {},\n\t\"version\": 1\n}\n");
    // Out-of-reach and malformed entries read bounded or not at all.
    write_text(file(), "{\"version\": 1, \"anchors\": {\"enfield/profile\": {\"grip\": [900, -3.6], \"muzzle\": "
                       "[true, 1], \"support\": [1, 2, 3]}, \"lewis/profile\": 5}}");
    lab = open_lab();
    ASSERT_NE(lab, nullptr);
    // The Lewis entry is a number instead of an object and is dropped without spoiling the
    // Enfield's.
    ASSERT_EQ(lab->edits.size(), 1u);
    qrv::rig::AnchorPoints only;
    // 900 is bounded to 44 + 32 = 76 and -3.6 rounds to -4. The muzzle is dropped because `true`
    // is not a number, the support because it has three elements.
    only.set("grip", {44 + 32, -4});
    EXPECT_EQ(lab->edits.at("enfield/profile"), only);
}

// Runs `body` in a child process without root's privileges (so that a folder's permissions hold)
// and answers its result.
bool as_unprivileged(const std::function<bool()>& body) {
    // The child works on a copy of the process: the lab's edits, flag and label as changed by
    // `body` stay in the child, and the parent learns nothing but the exit code. Changes on disk
    // are shared.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after giving up root the process may no longer change it.
        // Exit code 3 counts as a false answer, as a failing body does.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // _exit skips the exit handlers and the flushing of stdio buffers, so the child does not
        // print the parent's buffered test output again or run its cleanup.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal did not exit normally and also counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes saving fail in several ways in turn. After each failure with the folder in place the old
// file must be untouched.
TEST_F(WeaponLabTest, AFailedSaveKeepsTheOldFileTheEditsAndLeavesNoTemporary) {
    // Written compactly, unlike the tabbed text the lab saves. Even a rewrite with the same empty
    // content would therefore show as a difference.
    const std::string old = "{\"version\": 1, \"anchors\": {}}";
    write_text(file(), old);
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    lab->select_item(row_of(*lab, "enfield"));
    lab->set_point({3, 3});
    // The data folder and its file stay readable by everyone; the folder is made read-only.
    fs::permissions(data.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // Nobody has write permission on the folder, so no new file can be created in it, while the
    // old one can still be read.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    const bool failed_as_reported = as_unprivileged([lab] {
        // The save has to run first: the flag and the message are checked for the state it leaves.
        // The rfind from position 0 is a starts-with test, as the rest of the message may vary.
        return !lab->save_points() && lab->dirty &&
               lab->feedback_label()->get_text().rfind("Не удалось сохранить точки (", 0) == 0;
    });
    // Restored before the expectations, so the later steps can write into the folder again
    // whatever the child reported.
    fs::permissions(folder(), fs::perms::owner_all);
    EXPECT_TRUE(failed_as_reported);
    EXPECT_EQ(read_text(file()), old);
    EXPECT_FALSE(fs::exists(folder() / "anchors.json.next"));

    // The same in this process: a temporary that cannot be written (its name is a folder's).
    fs::create_directories(folder() / "anchors.json.next" / "blocker");
    EXPECT_FALSE(lab->save_points());
    EXPECT_TRUE(lab->dirty);
    EXPECT_EQ(read_text(file()), old);
    EXPECT_NE(lab->feedback_label()->get_text().find("Не удалось сохранить точки ("), std::string::npos);
    // The blocker has to go, or the later saves would fail because of it and not for the reason
    // under test.
    fs::remove_all(folder() / "anchors.json.next");
    // A document longer than the catalog reads is never written: what is saved always reads back.
    WeaponLab::Edits many = lab->edits;
    // Filled straight into the map, past set_point and its bounds. 4000 views with four points
    // each make 32,000 coordinates of six digits, each on its own line when written.
    for (int i = 0; i < 4000; ++i) {
        qrv::rig::AnchorPoints p;
        for (const char* kind : {"grip", "support", "muzzle", "ejection"})
            p.set(kind, {float(100000 + i), float(-100000 - i)});
        lab->edits["item_" + std::to_string(i) + "/profile"] = p;
    }
    EXPECT_FALSE(lab->save_points());
    EXPECT_EQ(read_text(file()), old);
    EXPECT_FALSE(fs::exists(folder() / "anchors.json.next"));
    EXPECT_NE(lab->feedback_label()->get_text().find("Не удалось сохранить точки ("), std::string::npos);
    // Back to the small set, still with the unsaved point, to show that the earlier failures do
    // not keep a later save from working.
    lab->edits = many;
    ASSERT_TRUE(lab->save_points());
    // Read with the catalog's own loader, the one whose length limit the oversized document
    // exceeded.
    EXPECT_FALSE(Catalog::load_saved_anchors(file()).is_nil());
    // A folder that cannot be made.
    write_text(data.path() / "blocked", "a file where the folder should be");
    // "blocked" is a regular file, so no folder can be made beneath it, whatever the user's
    // privileges.
    lab->workspace_directory = data.path() / "blocked" / "weapon_lab";
    EXPECT_FALSE(lab->save_points());
    lab->show_storage();
    EXPECT_TRUE(system->opened.empty()) << "nothing is opened when the folder cannot be made";
}

// Covers both faces of one button: with no page bridge it opens the folder, with one it saves and
// offers the file. The fake system is shared by both labs, so its count of opened folders carries
// over.
TEST_F(WeaponLabTest, TheStorageButtonOpensOnlyTheLabsFolderOrOffersTheDownload) {
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->storage_button()->get_text(), "Папка настроек");
    // Emitting the signal tests the button's wiring as well as the action behind it.
    lab->storage_button()->pressed.emit();
    ASSERT_EQ(system->opened.size(), 1u);
    EXPECT_EQ(system->opened[0], folder().string());
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_FALSE(fs::exists(file())) << "opening the folder saves nothing";

    // Must precede open_lab, which passes the page on to the new lab.
    web = std::make_shared<qrv::FakeWebPageBridge>();
    lab = open_lab();
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->storage_button()->get_text(), "Скачать JSON");
    // An unsaved edit, so the download can match the file on disk only if the lab saves before
    // offering it.
    lab->set_point({2, 2});
    lab->show_storage();
    ASSERT_EQ(web->downloads.size(), 1u);
    EXPECT_EQ(web->downloads[0].file_name, "weapon_anchors.json");
    EXPECT_EQ(std::string(web->downloads[0].bytes.begin(), web->downloads[0].bytes.end()), read_text(file()));
    EXPECT_FALSE(lab->dirty);
    // A failed save offers no download.
    fs::create_directories(folder() / "anchors.json.next" / "blocker");
    lab->set_point({3, 3});
    lab->show_storage();
    EXPECT_EQ(web->downloads.size(), 1u);
    // Still the one opening from the first half: with a page present the folder is not opened.
    EXPECT_EQ(system->opened.size(), 1u);
}

// The lab is reopened after each departure, because leaving destroys it and the old pointer must
// not be used.
TEST_F(WeaponLabTest, LeavingAsksOnlyWithUnsavedChangesAndTheDialogNeverStacks) {
    WeaponLab* lab = open_lab();
    ASSERT_NE(lab, nullptr);
    lab->exit_button()->pressed.emit();
    frames(2);
    EXPECT_EQ(scene(), "dev/sandbox") << "nothing unsaved: it leaves at once";
    // Escape works wherever the keyboard focus is: in a number field, in the list.
    for (int focus = 0; focus < 2; ++focus) {
        lab = open_lab();
        // The focus goes to the line edit inside the spin box, the control that actually receives
        // typed keys.
        if (focus == 0) lab->x_field()->get_line_edit()->grab_focus();
        if (focus == 1) lab->list()->grab_focus();
        // Sent through the tree like real input, so the focused control gets its chance at the key
        // before the lab reacts.
        tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
        frames(2);
        EXPECT_EQ(scene(), "dev/sandbox") << "focus " << focus;
    }

    lab = open_lab();
    lab->set_point({5, 5});
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(1);
    ASSERT_TRUE(lab->confirm_dialog()->is_open());
    EXPECT_EQ(lab->confirm_dialog()->get_text(), "Вернуться к разделам? Несохранённые правки будут потеряны.");
    // Asking again while it shows opens nothing more.
    lab->request_exit();
    lab->exit_button()->pressed.emit();
    // Three requests have been made by now, one by Escape and two by call and button, yet a single
    // popup is open.
    EXPECT_EQ(lab->get_gui()->get_open_popups().size(), 1u);
    // Escape closes the dialog and the lab stays.
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(2);
    EXPECT_FALSE(lab->confirm_dialog()->is_open());
    // Comparing the pointer shows it is the very same lab, not a new one that would have lost the
    // edit.
    EXPECT_EQ(tree().get_current_scene(), lab);
    // Confirming leaves for the section page.
    lab->request_exit();
    ASSERT_TRUE(lab->confirm_dialog()->is_open());
    // Stands for a click on the confirming button; the unsaved (5, 5) is given up with the lab.
    lab->confirm_dialog()->get_ok_button()->pressed.emit();
    frames(2);
    EXPECT_EQ(scene(), "dev/sandbox");

    // After a successful save it leaves at once.
    lab = open_lab();
    lab->set_point({6, 6});
    ASSERT_TRUE(lab->save_points());
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(2);
    EXPECT_EQ(scene(), "dev/sandbox");
}

// The picture fails to decode while the catalog entry stays intact, so the item can still be
// selected and its points edited.
TEST_F(WeaponLabTest, AMissingPictureShowsAnEmptyPreviewWithEverythingOff) {
    // A game pack over the content whose Enfield picture is no picture at all.
    qrv::test::TempDir pack_dir("labs_broken_pack");
    // Below "files" the path repeats the content's own, which is how the packed file takes the
    // place of the real picture.
    write_text(pack_dir / "files/assets/qrv/weapons/enfield_profile.png", "not a picture");
    ASSERT_TRUE(qrv::GamePack::build(pack_dir / "files", pack_dir / "broken.pck").ok());
    qrv::Content overlay;
    ASSERT_TRUE(overlay.mount_pack(pack_dir / "broken.pck").ok());
    // A new store, created after the mount, so no picture loaded earlier can stand in for the
    // broken one.
    qrv::rig::RigPictures pictures;
    WeaponLab* lab = open_lab(&pictures);
    ASSERT_NE(lab, nullptr);
    lab->select_item(row_of(*lab, "enfield"));
    EXPECT_FALSE(lab->picture_shown());
    EXPECT_FALSE(lab->geometry().valid);
    EXPECT_TRUE(lab->preview()->points.empty());
    EXPECT_TRUE(lab->shoot_button()->is_disabled());
    EXPECT_TRUE(lab->burst_button()->is_disabled());
    // The message names the file, so the user can tell which picture is at fault.
    EXPECT_NE(lab->feedback_label()->get_text().find("enfield_profile.png"), std::string::npos);
    // The centre of the preview, where a picture would be; without a valid geometry there is
    // nothing to hit.
    EXPECT_FALSE(lab->press_preview(lab->preview()->get_size() / 2.0f));
    lab->shoot_preview();
    EXPECT_TRUE(lab->test_fire()->effects()->get_rounds().empty());
    // The fields still edit the texels, and the preview is drawn without dividing by anything.
    lab->x_field()->set_value(10);
    // Only x was typed; 8 is the grip's default y.
    EXPECT_EQ(lab->current_points().get("grip"), Vector2(10, 8));
    // Runs real frames, so the drawing code meets the zero scale too.
    frames(2);
}

}  // namespace
}  // namespace labs_test
