/*
 * Looks items up in the constant tables and merges their default anchors with the edits stored on
 * disk. A lookup goes from default_points() through load_saved_anchors() and saved_points() to
 * points(), where a bad file or value falls back to the defaults. Saving goes the other way, from
 * anchors_text() to save_anchors(). Nothing is cached, so each points() call costs a file read.
 */
#include "game/rig/catalog.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json_util.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

namespace fs = std::filesystem;

fs::path Catalog::storage_directory() {
    return user_data_dir() / std::string(STORAGE_DIRECTORY);
}

fs::path Catalog::storage_path() {
    return storage_directory() / std::string(STORAGE_FILE);
}

// The pointer leads into the static ITEMS table, so it stays valid and is not owned by the caller.
const CatalogItem* Catalog::find(std::string_view id) {
    for (const CatalogItem& item : ITEMS)
        if (item.id == id) return &item;
    return nullptr;
}

int Catalog::index_of(std::string_view id) {
    for (size_t i = 0; i < ITEMS.size(); ++i)
        if (ITEMS[i].id == id) return int(i);
    return -1;
}

bool Catalog::is_modification(std::string_view id) {
    // MOD_LABELS alone decides this. A variant listed in MODIFICATIONS but without a label would
    // be sorted as a base item.
    return !mod_label(id).empty();
}

std::string_view Catalog::mod_label(std::string_view id) {
    for (const Pair& p : MOD_LABELS)
        if (p.first == id) return p.second;
    return {};
}

// A modification's own id is no base in the table, so it yields just that item.
std::vector<const CatalogItem*> Catalog::configurations(std::string_view base_id) {
    std::vector<const CatalogItem*> out;
    const CatalogItem* base = find(base_id);
    if (!base) return out;
    out.push_back(base);
    for (const CatalogModifications& m : MODIFICATIONS) {
        if (m.base != base_id) continue;
        // Variants that are not in ITEMS are skipped, so the result holds no null pointers.
        for (std::string_view variant : m.variants)
            if (const CatalogItem* item = find(variant)) out.push_back(item);
    }
    return out;
}

int Catalog::category_order(std::string_view kind) {
    // Kinds are matched as whole strings, so a changed spelling in ITEMS drops the item to rank 5,
    // where throwables and other objects belong.
    if (kind == "Пистолет" || kind == "Револьвер" || kind == "Пистолет с прикладом") return 0;
    if (kind == "Пистолет-пулемёт") return 1;
    if (kind == "Винтовка") return 2;
    if (kind == "Пулемёт" || kind == "Ручной пулемёт") return 3;
    if (kind == "Холодное оружие" || kind == "Ручное оружие") return 4;
    return 5;
}

std::vector<int> Catalog::sorted_indices(bool include_modifications) {
    std::vector<int> out;
    for (size_t i = 0; i < ITEMS.size(); ++i)
        if (include_modifications || !is_modification(ITEMS[i].id)) out.push_back(int(i));
    std::stable_sort(out.begin(), out.end(), [](int a, int b) {
        int ra = category_order(ITEMS[size_t(a)].kind), rb = category_order(ITEMS[size_t(b)].kind);
        // The Webley (index 6, rank 0) comes before the Enfield (index 0, rank 2), and the Enfield
        // before the Mauser (index 2) by index alone.
        return ra != rb ? ra < rb : a < b;
    });
    return out;
}

std::string Catalog::variant_key(std::string_view item_id, std::string_view view_key) {
    std::string key;
    key.reserve(item_id.size() + 1 + view_key.size());
    key.append(item_id).append("/").append(view_key);
    return key;
}

float Catalog::texels_per_pixel(const WeaponView& view) {
    return view.has_slot(WeaponView::TEXELS_SLOT) ? view.texels : 1.0f;
}

AnchorPoints Catalog::default_points(const WeaponView& view) {
    AnchorPoints out;
    for (size_t k = 0; k < ANCHOR_KINDS.size(); ++k) {
        Vector2i p = view.slot_point(ANCHOR_SLOTS[k]);
        // A slot holding NONE makes no entry, so the grenade's view yields only a grip.
        // saved_points() relies on this to know which kinds a view has.
        if (p != NONE) out.set(ANCHOR_KINDS[k], Vector2(p));
    }
    return out;
}

bool Catalog::is_number(const Variant& value) {
    if (value.is<int64_t>()) return true;
    // Infinities and NaN are refused here, before bounded_point() would turn them into a plausible
    // edge position.
    if (const double* d = value.get_if<double>()) return std::isfinite(*d);
    return false;
}

Vector2i Catalog::bounded_point(double x, double y, Vector2i size) {
    auto axis = [](double v, int32_t extent) {
        // For an extent of 44 the range is -32 to 76: 100 becomes 76, and 2.5 becomes 3. Clamping
        // before rounding also keeps huge values from overflowing the integer conversion.
        double lo = -double(ANCHOR_LIMIT), hi = double(extent) + double(ANCHOR_LIMIT);
        // A NaN would pass both comparisons of a clamp; it is taken as the low bound.
        if (!(v >= lo)) v = lo;
        if (v > hi) v = hi;
        return int32_t(std::round(v));  // halves away from zero
    };
    return {axis(x, size.x), axis(y, size.y)};
}

Variant Catalog::load_saved_anchors(const fs::path& path) {
    FileBytes file = read_file(path, MAX_FILE_BYTES);
    // No file simply means no edits, which is kept apart from the nil returned for a file that
    // cannot be used.
    if (file.status.error == FileError::NOT_FOUND) return Dictionary();
    if (!file.ok()) return {};
    JsonLimits limits;
    limits.max_bytes = MAX_FILE_BYTES;
    // Any valid JSON is read: a bad value (too large to be finite, say) is skipped on its own later.
    limits.lenient = true;
    JsonParseResult parsed = parse_json(file.text(), limits);
    if (!parsed.ok() || !parsed.value.is<Dictionary>()) return {};
    const Dictionary& root = parsed.value.get<Dictionary>();
    std::optional<double> version = json_number(root.get(Variant("version")));
    // Another version is refused whole, not read in part.
    if (!version || *version != double(FILE_VERSION)) return {};
    const Variant& anchors = root.get(Variant("anchors"));
    if (!anchors.is<Dictionary>()) return {};
    return anchors;
}

AnchorPoints Catalog::saved_points(const Variant& anchors, std::string_view key, const WeaponView& view,
                                   Vector2i size) {
    AnchorPoints out;
    const Dictionary* all = anchors.get_if<Dictionary>();
    if (!all) return out;
    const Dictionary* entry = all->get(Variant(key)).get_if<Dictionary>();
    if (!entry) return out;
    AnchorPoints defaults = default_points(view);
    if (defaults.empty()) return out;
    // Walking the defaults, not the stored entry, means a stored kind the view lacks is ignored; a
    // saved "support" does nothing for the Webley.
    for (const AnchorPoints::Entry& d : defaults) {
        const Array* pair = entry->get(Variant(d.kind)).get_if<Array>();
        // One bad pair loses only its own kind; the other kinds of the entry still apply.
        if (!pair || pair->size() != 2 || !is_number((*pair)[0]) || !is_number((*pair)[1])) continue;
        double x = (*pair)[0].as_float(), y = (*pair)[1].as_float();
        out.set(d.kind, Vector2(bounded_point(x, y, size)));
    }
    return out;
}

AnchorPoints Catalog::points(RigPictures& pictures, std::string_view item_id, const WeaponView& view,
                             const fs::path& path) {
    AnchorPoints out = default_points(view);
    Variant anchors = load_saved_anchors(path);
    // Nil ends the lookup before the picture's size is asked for.
    if (anchors.is_nil()) return out;
    AnchorPoints saved = saved_points(anchors, variant_key(item_id, view.key), view, pictures.size(view.texture));
    for (const AnchorPoints::Entry& e : saved)
        out.set(e.kind, e.point);
    return out;
}

// Builds the whole file from `edits` alone. Points are not held to the picture's bounds here;
// saved_points() does that on reading.
std::string Catalog::anchors_text(const Edits& edits) {
    Dictionary anchors;
    for (const auto& [key, points] : edits) {
        Dictionary kinds;
        for (const AnchorPoints::Entry& e : points) {
            if (!e.point.is_finite()) continue;
            // Integer pairs; the range is checked before the conversion.
            double x = std::round(double(e.point.x)), y = std::round(double(e.point.y));
            // Skips the point when either coordinate is out of range, as a lone coordinate would
            // not be a valid pair.
            if (std::fabs(x) > 1e9 || std::fabs(y) > 1e9) continue;
            kinds.set(Variant(e.kind), Variant(Array{Variant(int64_t(x)), Variant(int64_t(y))}));
        }
        // An item view left with no usable point gets no entry.
        if (!kinds.empty()) anchors.set(Variant(key), Variant(std::move(kinds)));
    }
    Dictionary root;
    root.set(Variant("version"), Variant(int64_t(FILE_VERSION)));
    root.set(Variant("anchors"), Variant(std::move(anchors)));
    JsonWriteResult written = write_json(Variant(std::move(root)), JSON_TABS_SORTED);
    // Successful text ends in a newline and is never empty, so an empty string can stand for
    // failure.
    return written.ok() ? written.text + "\n" : std::string();
}

// Replaces the file without merging: stored entries absent from `edits` are lost, and an empty
// `edits` writes a valid file with no anchors.
FileStatus Catalog::save_anchors(const Edits& edits, const fs::path& path) {
    std::string text = anchors_text(edits);
    // Checked before any folder or file is touched, so a failed conversion leaves the old anchors
    // in place.
    if (text.empty()) return {FileError::FAILED, "the anchors could not be written as JSON"};
    if (path.has_parent_path()) {
        FileStatus made = make_folders(path.parent_path());
        if (!made.ok()) return made;
    }
    return write_atomically(path, std::string_view(text));
}

}  // namespace qrv::rig
