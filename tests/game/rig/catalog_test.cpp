/*
 * Checks the weapon catalog's built-in table, the JSON file of anchor overrides, and the picture
 * store that rigs dress from. Table tests compare lookups with literal values. Anchor tests write
 * a file into a scratch folder, then read it two ways: load_saved_anchors judges the document as a
 * whole, while points lays its usable entries over the item's defaults. The writer's output goes
 * back through the same lookup, so both directions have to agree on keys and format. The store
 * tests compare texture pointers, since sharing within one store and separation between stores
 * show only in identity.
 */
#include "game/rig/catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/log_capture.h"
#include "engine/io/files.h"
#include "engine/io/json_util.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/game.h"
#include "game/rig/attachment.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/relay.h"

using namespace qrv;
using namespace qrv::rig;
namespace fs = std::filesystem;

namespace {

// Goes through set, the same call the override cases use to move one point, so expected values are
// built alike. Pairs are set in the order listed.
AnchorPoints points_of(std::initializer_list<std::pair<const char*, Vector2>> list) {
    AnchorPoints p;
    for (const auto& [k, v] : list)
        p.set(k, v);
    return p;
}

// The id has to be one the catalog holds, because the result of find is dereferenced at once. Only
// the item's first view is returned, which for the Enfield is expected to be the profile.
const WeaponView& view_of(std::string_view id) {
    return Catalog::find(id)->views[0];
}

// The base for the expected values further down: the override cases copy it and move one point, so
// the other three kinds are also checked to have stayed at their defaults.
const AnchorPoints ENFIELD_DEFAULTS =
    points_of({{"grip", {15, 8}}, {"support", {25, 5}}, {"muzzle", {41, 3}}, {"ejection", {16, 2}}});

}  // namespace

TEST(CatalogTable, DefaultsKindOrderAndTexels) {
    EXPECT_EQ(Catalog::default_points(Catalog::ENFIELD_PROFILE), ENFIELD_DEFAULTS);
    // The kinds are collected by iterating, so the sequence itself is compared and a change of
    // order fails here whatever the equality of two point sets takes into account.
    std::vector<std::string> kinds;
    for (const auto& e : Catalog::default_points(Catalog::ENFIELD_PROFILE))
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"grip", "support", "muzzle", "ejection"}));

    EXPECT_EQ(Catalog::default_points(view_of("grenade")), points_of({{"grip", {5, 6}}}));
    EXPECT_EQ(Catalog::default_points(view_of("webley")),
              points_of({{"grip", {4, 8}}, {"muzzle", {19, 3}}, {"ejection", {8, 3}}}));
    // Exact float comparison is sound here: 1, 3 and 1.25 are all represented exactly in binary.
    EXPECT_EQ(Catalog::texels_per_pixel(view_of("grenade")), 1.0f);
    EXPECT_EQ(Catalog::texels_per_pixel(view_of("medkit")), 3.0f);
    EXPECT_EQ(Catalog::texels_per_pixel(view_of("tea")), 1.25f);
    // The four named profiles are the records the items hold.
    EXPECT_EQ(Catalog::LEWIS_PROFILE, view_of("lewis"));
    // The key is the item id, a slash and the view name. The anchor file uses the same text for
    // its entries, so a change here would orphan saved overrides.
    EXPECT_EQ(Catalog::MG08_PROFILE, view_of("mg08"));
    EXPECT_EQ(Catalog::variant_key(*Catalog::find("enfield"), Catalog::ENFIELD_PROFILE), "enfield/profile");
}

// The catalog, the relay's loadouts and the arsenal name weapons by one identity: every loadout
// that carries a weapon has its picture here, under the same name.
TEST(CatalogTable, ItemsAreNamedByTheirWeaponAndEveryArmedLoadoutHasOne) {
    // Filled by the first loop and read by the second. A false result from insert means two items
    // claim the same weapon, which would leave the picture for a loadout ambiguous.
    std::set<shell::WeaponId> pictured;
    for (const CatalogItem& item : Catalog::ITEMS) {
        EXPECT_EQ(item.id, shell::weapon_name(item.weapon));
        EXPECT_TRUE(pictured.insert(item.weapon).second) << item.id;
    }
    // A set counts 0 or 1, so the one comparison covers both rules: the unarmed loadout has no
    // catalog item, and every other loadout has one.
    for (shell::WeaponId loadout : shell::Relay::LOADOUT_WEAPONS)
        EXPECT_EQ(pictured.count(loadout), loadout == shell::WeaponId::UNARMED ? 0u : 1u) << shell::weapon_name(loadout);
}

TEST(CatalogTable, SortingConfigurationsAndCategories) {
    // The numbers are positions in the item table, so inserting or moving an item there changes
    // both lists. Without the flag seven entries are left out, 7 to 12 and 15; with it all of 0 to
    // 17 appear, and the shared ones keep their relative order.
    EXPECT_EQ(Catalog::sorted_indices(), (std::vector<int>{6, 13, 14, 0, 2, 1, 3, 4, 5, 16, 17}));
    EXPECT_EQ(Catalog::sorted_indices(true),
              (std::vector<int>{6, 13, 14, 15, 0, 2, 7, 8, 9, 10, 11, 12, 1, 3, 4, 5, 16, 17}));

    // Reduces the returned item pointers to their ids, so that a failure prints names and the
    // order of the configurations is compared too.
    auto ids = [](std::string_view base) {
        std::vector<std::string_view> out;
        for (const CatalogItem* item : Catalog::configurations(base))
            out.push_back(item->id);
        return out;
    };
    EXPECT_EQ(ids("captured_dark"), (std::vector<std::string_view>{"captured_dark", "captured_stock"}));
    EXPECT_EQ(ids("lewis"), (std::vector<std::string_view>{"lewis"}));
    EXPECT_EQ(ids("enfield"), (std::vector<std::string_view>{"enfield", "enfield_scoped", "enfield_bayonet",
                                                             "enfield_scoped_bayonet"}));
    EXPECT_TRUE(ids("axe").empty());

    // Several kinds may share a rank, as the two pistol kinds do at 0. An empty kind ranks 5,
    // level with plain items at the end.
    struct Case {
        std::string_view kind;
        int rank;
    } cases[] = {{"Револьвер", 0},      {"Пистолет с прикладом", 0}, {"Пистолет-пулемёт", 1}, {"Винтовка", 2},
                 {"Ручной пулемёт", 3}, {"Ручное оружие", 4},        {"Предмет", 5},          {"", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(Catalog::category_order(c.kind), c.rank) << c.kind;
}

TEST(CatalogTable, BoundedPointClampsThenRoundsHalvesAwayFromZero) {
    // For a picture of 44 by 12 the point may lie up to 32 pixels outside: x from -32 to 76, y
    // from -32 to 44. So 500, -80 becomes 76, -32, while 2.5 rounds to 3 and -2.5 to -3. The 1e300
    // case shows why clamping comes first: converting a double that large to an integer is
    // undefined in C++.
    struct Case {
        double x, y;
        Vector2i want;
    } cases[] = {
        {44, 2.5, {44, 3}},       {-2.5, 0.5, {-3, 1}},       {500, -80, {76, -32}},
        {-32.4, 44.6, {-32, 44}}, {1e300, -1e300, {76, -32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Catalog::bounded_point(c.x, c.y, {44, 12}), c.want) << c.x << ", " << c.y;
}

TEST(CatalogTable, IsNumberTakesOnlyFiniteNumbers) {
    EXPECT_TRUE(Catalog::is_number(Variant(3)));
    EXPECT_TRUE(Catalog::is_number(Variant(2.5)));
    // A boolean is refused although C++ would convert it to 1, and text is refused even when it
    // spells a number. The file cases rely on both, with a version of true and a coordinate of
    // "16".
    EXPECT_FALSE(Catalog::is_number(Variant(true)));
    EXPECT_FALSE(Catalog::is_number(Variant("3")));
    EXPECT_FALSE(Catalog::is_number(Variant()));
    // Infinity and NaN hold the right type but cannot be placed on a picture, so the type alone
    // does not decide.
    EXPECT_FALSE(Catalog::is_number(Variant(std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(Catalog::is_number(Variant(std::nan(""))));
}

// The anchor file as the weapon lab leaves it: each fixture is a whole file, and the lookup of one
// item view must give these points.
TEST(CatalogAnchorFile, OverridesFromFixtures) {
    RigPictures pictures;
    fs::path dir = fixtures::scratch_dir("anchors");
    fs::path file = dir / "anchors.json";
    const AnchorPoints webley = Catalog::default_points(view_of("webley"));
    // Each expected set is a full copy of the defaults with one point replaced, because a lookup
    // returns every kind the view has, not just the overridden ones.
    AnchorPoints moved_muzzle = ENFIELD_DEFAULTS;
    moved_muzzle.set("muzzle", {44, 3});
    AnchorPoints moved_grip = ENFIELD_DEFAULTS;
    moved_grip.set("grip", {14, 8});
    AnchorPoints clamped = ENFIELD_DEFAULTS;
    clamped.set("muzzle", {44 + 32, -32});  // the Enfield picture is 44 pixels wide

    // The two expectations are independent. A file can be valid as a whole and still change
    // nothing, as when its entry is an array or belongs to another view. A file that does not
    // exist also counts as valid, and so differs from a malformed one, which gives nil.
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
        const char* item;
        AnchorPoints want;
        bool valid;  // load_saved_anchors gives an object (else nil)
    } cases[] = {
        {"no file", nullptr, "enfield", ENFIELD_DEFAULTS, true},
        {"real muzzle rounds", R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [44, 2.5]}}})",
         "enfield", moved_muzzle, true},
        {"version as a real", R"({"version": 1.0, "anchors": {"enfield/profile": {"muzzle": [44, 3]}}})",
         "enfield", moved_muzzle, true},
        {"version 2 ignored whole", R"({"version": 2, "anchors": {"enfield/profile": {"muzzle": [44, 3]}}})",
         "enfield", ENFIELD_DEFAULTS, false},
        {"version as text", R"({"version": "1", "anchors": {"enfield/profile": {"muzzle": [44, 3]}}})",
         "enfield", ENFIELD_DEFAULTS, false},
        {"version as boolean", R"({"version": true, "anchors": {"enfield/profile": {"muzzle": [44, 3]}}})",
         "enfield", ENFIELD_DEFAULTS, false},
        {"no version", R"({"anchors": {"enfield/profile": {"muzzle": [44, 3]}}})", "enfield",
         ENFIELD_DEFAULTS, false},
        {"anchors as array", R"({"version": 1, "anchors": [["enfield/profile", {"muzzle": [44, 3]}]]})",
         "enfield", ENFIELD_DEFAULTS, false},
        {"not an object", R"([1, 2])", "enfield", ENFIELD_DEFAULTS, false},
        {"malformed text", R"({"version": 1, "anchors": {)", "enfield", ENFIELD_DEFAULTS, false},
        {"a number too large to be finite is skipped on its own",
         R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [1e999, 3], "grip": [14, 8]}}})",
         "enfield", moved_grip, true},
        {"a repeated key keeps its last value",
         R"({"version": 1, "anchors": {"enfield/profile": {"grip": [1, 1], "grip": [14, 8]}}})", "enfield",
         moved_grip, true},
        {"a repeated entry too",
         R"({"version": 1, "anchors": {"enfield/profile": {"grip": [1, 1]}, "enfield/profile": {"grip": [14, 8]}}})",
         "enfield", moved_grip, true},
        {"clamped to the picture",
         R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [500, -80]}}})", "enfield", clamped,
         true},
        {"support of a webley ignored",
         R"({"version": 1, "anchors": {"webley/profile": {"support": [3, 3]}}})", "webley", webley, true},
        {"bad pairs skipped, good ones kept",
         R"({"version": 1, "anchors": {"enfield/profile": {"grip": [1, 2, 3], "support": [true, 5],
            "ejection": ["16", 2], "muzzle": [44, 3]}}})",
         "enfield", moved_muzzle, true},
        {"entry of another view", R"({"version": 1, "anchors": {"enfield/upright": {"muzzle": [44, 3]}}})",
         "enfield", ENFIELD_DEFAULTS, true},
        {"entry not an object", R"({"version": 1, "anchors": {"enfield/profile": [44, 3]}})", "enfield",
         ENFIELD_DEFAULTS, true},
    };
    // All cases share one path, so the file is removed first; otherwise a case with null text
    // would read what the case before it left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.text) fixtures::write_text(file, c.text);
        EXPECT_EQ(Catalog::points(pictures, c.item, view_of(c.item), file), c.want);
        Variant loaded = Catalog::load_saved_anchors(file);
        // Both checks are needed: a loader that handed back the parsed array of the "not an
        // object" case would pass the first and fail the second.
        EXPECT_EQ(loaded.is<Dictionary>(), c.valid);
        EXPECT_EQ(loaded.is_nil(), !c.valid);
    }
    fs::remove_all(dir);
}

TEST(CatalogAnchorFile, IsReadAgainOnEveryLookupAndOversizedFilesAreRefused) {
    RigPictures pictures;
    fs::path dir = fixtures::scratch_dir("anchors");
    fs::path file = dir / "anchors.json";
    const std::string entry = R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [44, 3]}}})";
    fixtures::write_text(file, entry);
    EXPECT_EQ(Catalog::points(pictures, "enfield", Catalog::ENFIELD_PROFILE, file).get("muzzle"), Vector2(44, 3));
    // The path and the picture store stay the same and only the contents change, so a lookup that
    // remembered the earlier file would still answer 44, 3.
    fixtures::write_text(file, R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [40, 1]}}})");
    EXPECT_EQ(Catalog::points(pictures, "enfield", Catalog::ENFIELD_PROFILE, file).get("muzzle"), Vector2(40, 1));

    // The same valid document padded past the limit is not an anchor file.
    std::string padded = entry + std::string(Catalog::MAX_FILE_BYTES, ' ');
    // Trailing spaces are legal in JSON, so the length is the only reason left to refuse this
    // text. It exceeds the limit by the size of the entry.
    fixtures::write_text(file, padded);
    EXPECT_TRUE(Catalog::load_saved_anchors(file).is_nil());
    EXPECT_EQ(Catalog::points(pictures, "enfield", Catalog::ENFIELD_PROFILE, file), ENFIELD_DEFAULTS);
    // Padded to exactly MAX_FILE_BYTES, which is still accepted: the limit is inclusive.
    fixtures::write_text(file, entry + std::string(Catalog::MAX_FILE_BYTES - entry.size(), ' '));
    EXPECT_TRUE(Catalog::load_saved_anchors(file).is<Dictionary>());

    // A folder where the file should be counts as a bad file, not as no file.
    fs::remove(file);
    // The file has to go first, since a directory cannot be created under a name that a regular
    // file holds.
    fs::create_directories(file);
    EXPECT_TRUE(Catalog::load_saved_anchors(file).is_nil());
    fs::remove_all(dir);
}

TEST(CatalogAnchorFile, WriterKeepsOnlyEditedKindsAsIntegerPairs) {
    RigPictures pictures;
    fs::path dir = fixtures::scratch_dir("anchors");
    // Nothing in this test creates the weapon_lab folder, so saving has to cope with a parent that
    // may not exist yet.
    fs::path file = dir / "weapon_lab" / "anchors.json";
    // Given out of order on purpose of the comparison below: webley before enfield, support before
    // grip. The fractions round to 20 and 3. The lewis point has a NaN coordinate and is its only
    // edit, so the whole entry is expected to vanish rather than stay behind empty.
    Catalog::Edits edits = {
        {"webley/profile", points_of({{"muzzle", {20.4f, 2.6f}}})},
        {"enfield/profile", points_of({{"support", {26, 5}}, {"grip", {14, 9}}})},
        {"lewis/profile", points_of({{"grip", {std::nanf(""), 1}}})},
    };
    ASSERT_TRUE(Catalog::save_anchors(edits, file).ok());
    // A successful save leaves no temporary beside the target.
    EXPECT_FALSE(fs::exists(temp_path_for(file)));

    FileBytes bytes = read_file(file, 1 << 16);
    ASSERT_TRUE(bytes.ok());
    std::string text(bytes.text());
    // Compared byte for byte: keys sorted at every level, tabs for indentation, integers without a
    // decimal point and a newline at the end. Equal edits therefore give equal files.
    EXPECT_EQ(text,
              "{\n\t\"anchors\": {\n"
              "\t\t\"enfield/profile\": {\n\t\t\t\"grip\": [\n\t\t\t\t14,\n\t\t\t\t9\n\t\t\t],\n"
              "\t\t\t\"support\": [\n\t\t\t\t26,\n\t\t\t\t5\n\t\t\t]\n\t\t},\n"
              "\t\t\"webley/profile\": {\n\t\t\t\"muzzle\": [\n\t\t\t\t20,\n\t\t\t\t3\n\t\t\t]\n\t\t}\n"
              "\t},\n\t\"version\": 1\n}\n");
    // Reading back gives the two edited points, and the muzzle, which was not written, falls back
    // to its default of 41, 3.
    AnchorPoints read = Catalog::points(pictures, "enfield", Catalog::ENFIELD_PROFILE, file);
    EXPECT_EQ(read.get("grip"), Vector2(14, 9));
    EXPECT_EQ(read.get("support"), Vector2(26, 5));
    EXPECT_EQ(read.get("muzzle"), Vector2(41, 3));
    EXPECT_EQ(Catalog::points(pictures, "lewis", Catalog::LEWIS_PROFILE, file),
              Catalog::default_points(Catalog::LEWIS_PROFILE));
    fs::remove_all(dir);
}

TEST(CatalogAnchorFile, FailedWriteLeavesTheOldFile) {
    fs::path dir = fixtures::scratch_dir("anchors");
    fs::path file = dir / "anchors.json";
    const std::string old = R"({"version": 1, "anchors": {}})";
    fixtures::write_text(file, old);
    // The temporary's name is taken by a folder, so the write cannot happen.
    fs::create_directories(temp_path_for(file) / "blocker");
    // The folder holding the temporary's name is not empty, so a plain remove cannot clear it out
    // of the way. The failure has to come back in the result, and the target must not have been
    // touched by then.
    EXPECT_FALSE(Catalog::save_anchors({{"enfield/profile", points_of({{"grip", {1, 1}}})}}, file).ok());
    EXPECT_EQ(std::string(read_file(file, 1 << 16).text()), old);
    fs::remove_all(dir);
}

TEST(RigPicturesStore, MissingPictureIsLoggedOnceAndReplacedByATransparentPlaceholder) {
    fs::path dir = fixtures::scratch_dir("pictures");
    {
        // This store is rooted in the scratch folder, where the Enfield picture does not exist.
        // The block also ends the log capture before the store of real content is used.
        RigPictures pictures(dir);
        LogCapture log;
        std::shared_ptr<const Image> image = pictures.image("assets/qrv/weapons/enfield_profile.png");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->get_size(), RigPictures::PLACEHOLDER_SIZE);
        EXPECT_EQ(image->get_pixel(3, 3).a, 0.0f);
        EXPECT_NE(pictures.texture("assets/qrv/weapons/enfield_profile.png"), nullptr);
        EXPECT_TRUE(pictures.is_placeholder("assets/qrv/weapons/enfield_profile.png"));
        // Three calls have asked for the same path by now, as image, texture and placeholder
        // query, and the count is still one: the failure is remembered per path.
        EXPECT_EQ(log.count(LogLevel::WARNING), 1u);
        EXPECT_TRUE(log.contains(LogLevel::WARNING, "assets/qrv/weapons/enfield_profile.png"));
        // A file that is not a PNG is treated the same way.
        fs::create_directories(dir / "assets");
        fixtures::write_text(dir / "assets" / "broken.png", "not a picture");
        // Asking for the size alone is enough to attempt the load, so it returns the placeholder's
        // size and logs the warning.
        EXPECT_EQ(pictures.size("assets/broken.png"), RigPictures::PLACEHOLDER_SIZE);
        EXPECT_TRUE(log.contains(LogLevel::WARNING, "assets/broken.png"));
    }
    // Made without a folder, the store reads the game's own content. The same path now yields the
    // real picture of 44 by 12, the size the clamping cases assume.
    RigPictures game_content;
    EXPECT_FALSE(game_content.is_placeholder("assets/qrv/weapons/enfield_profile.png"));
    EXPECT_EQ(game_content.size("assets/qrv/weapons/enfield_profile.png"), Vector2i(44, 12));
    fs::remove_all(dir);
}

TEST(RigPicturesStore, EachGameHasItsOwnStoreAndItsRigsDressFromIt) {
    Game a, b;
    RigPictures& mine = RigPictures::of(a);
    // Addresses are compared, because two separate stores could hold equal contents.
    EXPECT_EQ(&RigPictures::of(a), &mine);
    EXPECT_NE(&RigPictures::of(b), &mine);
    // The rig joins the tree of the first game before it is assembled, so that game's store is the
    // one it should find when it picks its textures.
    auto* rig = a.tree().get_root()->add_child(std::make_unique<Rig>());
    ASSERT_TRUE(rig->assemble(Rig::MANUAL_ENFIELD));
    EXPECT_EQ(&rig->pictures(), &mine);
    const std::string_view enfield = Catalog::ENFIELD_PROFILE.texture;
    EXPECT_EQ(Attachment::weapon_sprite(*rig)->get_texture(), mine.texture(enfield));
    EXPECT_NE(RigPictures::of(b).texture(enfield), mine.texture(enfield));
    // Atlas cuts are kept per store: the same region twice is one texture, another store cuts its own.
    const Rect2i region({102, 85}, {15, 14});
    std::shared_ptr<Texture2D> head = mine.cut(Manual::ATLAS, region, Manual::HEAD_CLEAR_PIXEL);
    // The cleared pixel is part of what identifies a cut. Leaving it out has to give a different
    // texture, or a caller wanting the untouched region would receive one with a pixel missing.
    EXPECT_EQ(mine.cut(Manual::ATLAS, region, Manual::HEAD_CLEAR_PIXEL), head);
    EXPECT_NE(mine.cut(Manual::ATLAS, region), head);
    EXPECT_NE(RigPictures::of(b).cut(Manual::ATLAS, region, Manual::HEAD_CLEAR_PIXEL), head);
    EXPECT_EQ(head->get_size(), region.size);
    // A prop made before it is placed takes its picture from the tree it enters.
    auto prop = std::make_unique<Sprite2D>();
    // Outside a tree there is no game to take a store from, so the texture stays null until the
    // sprite is added. It goes into the second game's tree, which tells the right store apart from
    // the one used so far.
    RigPictures::show(*prop, enfield);
    EXPECT_EQ(prop->get_texture(), nullptr);
    Sprite2D* placed = b.tree().get_root()->add_child(std::move(prop));
    EXPECT_EQ(placed->get_texture(), RigPictures::of(b).texture(enfield));
}
