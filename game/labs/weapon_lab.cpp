/*
 * Runs an editor for the anchor points of weapon pictures, with a preview in which the points can
 * be dragged and the weapon test-fired. A choice runs down a chain, select_item to
 * select_configuration to select_point, and ends in refresh_preview, which rebuilds what the
 * preview draws. `edits` holds the points that override the catalog's defaults, by view_key;
 * current_points merges the two and is what the fields, the preview and the shots read. set_point
 * and reset_view change `edits` and raise `dirty`, which load_points and save_points clear. _ready
 * must build the controls before points are loaded and the list filled.
 */
#include "game/labs/weapon_lab.h"

#include <algorithm>
#include <cmath>

#include "engine/io/files.h"
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/h_flow_container.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/spin_box.h"
#include "game/labs/test_fire.h"
#include "game/labs/weapon_preview.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/release_info.h"

namespace qrv::labs {

namespace fs = std::filesystem;
using rig::AnchorPoints;
using rig::Catalog;
using rig::CatalogItem;

namespace {

// Key repeats are ignored, so holding Escape asks to leave once rather than on each repeat.
bool is_cancel(const InputEvent& event) {
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

// A kind without a label is shown by its own name. In that case the result is a view of the
// caller's text and lasts no longer than that text.
std::string_view point_label(std::string_view kind) {
    for (const Catalog::Pair& p : Catalog::POINT_LABELS)
        if (p.first == kind) return p.second;
    return kind;
}

// Kinds with no colour of their own are drawn in the theme's paper colour.
Color point_color(std::string_view kind) {
    for (const Catalog::Pair& p : Catalog::POINT_COLORS)
        if (p.first == kind) return Color::html(p.second);
    return shell::ProjectTheme::PAPER;
}

Button* add_button(Control& parent, std::string text, std::string name, bool primary = false) {
    auto* b = parent.add_child(std::make_unique<Button>(std::move(text)));
    b->set_name(std::move(name));
    b->set_custom_minimum_size({0, 36});
    b->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    if (primary) b->set_theme_type_variation("PrimaryButton");
    return b;
}

Label* add_label(Control& parent, std::string text, std::string name, std::string_view variation = {}) {
    auto* l = parent.add_child(std::make_unique<Label>(std::move(text)));
    l->set_name(std::move(name));
    if (!variation.empty()) l->set_theme_type_variation(std::string(variation));
    return l;
}

BoxContainer* add_box(Control& parent, bool vertical, std::string name, int separation) {
    auto* b = parent.add_child(std::make_unique<BoxContainer>(vertical, std::move(name)));
    b->add_theme_constant_override("separation", separation);
    return b;
}

// A framed column of the screen.
BoxContainer* add_column(Control& parent, std::string name, float min_width) {
    // The name is used here before it is moved into the box below. The result is the inner box, so
    // its panel is two parents up (box, margin, panel) and three up from a control placed in the
    // box; build and arrange_columns count on these steps.
    auto* panel = parent.add_child(std::make_unique<PanelContainer>(name + "Panel"));
    panel->set_custom_minimum_size({min_width, 0});
    panel->set_v_size_flags(Control::SIZE_EXPAND_FILL);
    auto* margin = panel->add_child(std::make_unique<MarginContainer>("Margin"));
    margin->set_margin_all(10);
    return add_box(*margin, true, std::move(name), 8);
}

}  // namespace

WeaponLab::WeaponLab() : Control("WeaponLab") {}

WeaponLab::~WeaponLab() = default;

// Loading, saving and the browser download go through this one path, so they cannot drift apart.
fs::path WeaponLab::anchor_file() const {
    return workspace_directory / std::string(Catalog::STORAGE_FILE);
}

// Before the preview exists a shared default geometry is returned, so callers get a valid
// reference at any time.
const PreviewGeometry& WeaponLab::geometry() const {
    static const PreviewGeometry none;
    return preview_ ? preview_->geometry : none;
}

// Configuration and view together make the key, so each modification of a weapon keeps its own
// points. Without a configuration the key is empty.
std::string WeaponLab::view_key() const {
    return configuration ? Catalog::variant_key(configuration->id, active_view.key) : std::string();
}

float WeaponLab::zoom() const {
    return zoom_ ? float(zoom_->get_value()) : DEFAULT_PIXEL_SCALE;
}

// A store set from outside takes precedence over the one found through the tree.
rig::RigPictures* WeaponLab::pictures() const {
    return picture_store ? picture_store : rig::RigPictures::of(*this);
}

bool WeaponLab::in_browser() const {
    return web && web->in_browser();
}

// Starts from the view's defaults and lays the edited points over them. Kinds the defaults lack
// are skipped, so a stale entry in `edits` cannot add a point, and an entry need hold no more than
// the points that were changed. The result is a copy; changing it does not change `edits`.
AnchorPoints WeaponLab::current_points() const {
    AnchorPoints out = Catalog::default_points(active_view);
    auto it = edits.find(view_key());
    if (it == edits.end()) return out;
    for (const AnchorPoints::Entry& e : it->second)
        if (out.has(e.kind)) out.set(e.kind, e.point);
    return out;
}

void WeaponLab::_ready() {
    if (built_) return;
    // The controls are built once; a second call would add the whole page again.
    built_ = true;
    // The game's own platform unless a test gave one.
    if (SceneTree* tree = get_tree(); tree && tree->game()) {
        if (auto* release = tree->game()->service<shell::ReleaseInfo>()) {
            if (!system) system = release->platform().system;
            if (!web) web = release->platform().web;
        }
    }
    // The platform must be settled by now, because build captions the storage button by
    // in_browser(). The points are loaded before the first selection, so the fields and the
    // preview open with the saved values.
    build();
    load_points();
    fill_list();
    if (!rows_.empty()) {
        list_->select(0);
        select_item(0);
    }
    // Held burst fire asks after the test fire has counted its cooldown down this frame, so the
    // shots keep the weapon's rate lengthened only to the next whole frame.
    set_process_priority(1);
    set_process(true);
}

// Creates the controls and wires their signals, with no weapon chosen yet. Handlers that reach
// refresh_preview need the preview, the point and mirror boxes and the zoom slider, so starting
// values are set with the no_signal calls.
void WeaponLab::build() {
    shell::ProjectTheme::dress_page(*this);
    set_mouse_filter(MouseFilter::IGNORE);
    // A window smaller than the lab scrolls it rather than squeezing its columns.
    auto* scroll = add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    auto* margin = scroll->add_child(std::make_unique<MarginContainer>("Margin"));
    margin->set_h_size_flags(SIZE_EXPAND_FILL);
    margin->set_v_size_flags(SIZE_EXPAND_FILL);
    margin->set_margin_all(12);
    auto* page = add_box(*margin, true, "Page", 10);

    // Title row.
    title_row_ = page->add_child(std::make_unique<GridContainer>("TitleRow"));
    title_row_->set_columns(2);
    title_row_->add_theme_constant_override("v_separation", 6);
    Label* title = add_label(*title_row_, "Оружие", "Title", "TitleLabel");
    title->add_theme_font_size_override("font_size", 26);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* title_buttons = add_box(*title_row_, false, "TitleButtons", 8);
    save_ = add_button(*title_buttons, "Сохранить", "Save", true);
    // Chosen once at build time: in the browser the button downloads the points, elsewhere it
    // opens their folder.
    storage_ = add_button(*title_buttons, in_browser() ? "Скачать JSON" : "Папка настроек", "Storage");
    exit_ = add_button(*title_buttons, "К разделам", "Exit");
    for (Button* b : {save_, storage_, exit_})
        b->set_custom_minimum_size({110, 36});
    save_->pressed.connect(this, [this] { (void)save_points(); });
    storage_->pressed.connect(this, [this] { show_storage(); });
    exit_->pressed.connect(this, [this] { request_exit(); });

    columns_ = page->add_child(std::make_unique<GridContainer>("Columns"));
    columns_->set_columns(3);
    columns_->add_theme_constant_override("h_separation", 10);
    columns_->add_theme_constant_override("v_separation", 10);
    columns_->set_v_size_flags(SIZE_EXPAND_FILL);
    GridContainer* columns = columns_;

    // The list.
    BoxContainer* list_column = add_column(*columns, "ListColumn", 220);
    add_label(*list_column, "Всё оружие", "ListHeading", "MutedLabel");
    list_ = list_column->add_child(std::make_unique<ItemList>("List"));
    list_->set_fixed_icon_size({38, 22});
    list_->set_v_size_flags(SIZE_EXPAND_FILL);
    list_->add_theme_font_size_override("font_size", 14);
    list_->item_selected.connect(this, [this](int32_t row) { select_item(row); });

    // The preview.
    BoxContainer* preview_column = add_column(*columns, "PreviewColumn", 0);
    // Two steps up from the box is the column's panel. It alone gets the expand flag, so the
    // preview takes the width left over by the list and the inspector.
    preview_column->get_parent_control()->get_parent_control()->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* view_row = add_box(*preview_column, false, "ViewRow", 12);
    mod_picker_ = view_row->add_child(std::make_unique<OptionButton>("Modification"));
    mod_picker_->set_tooltip_text("Модификация оружия");
    mod_picker_->set_custom_minimum_size({170, 34});
    mod_picker_->item_selected.connect(this, [this](int32_t i) { select_configuration(i); });
    points_box_ = view_row->add_child(std::make_unique<CheckBox>("Точки"));
    points_box_->set_name("ShowPoints");
    points_box_->set_pressed_no_signal(true);
    // Hiding the points also ends a drag, which would otherwise go on moving a point nobody can
    // see.
    points_box_->toggled.connect(this, [this](bool) {
        if (!points_box_->is_pressed()) dragging = false;
        refresh_preview();
    });
    mirror_box_ = view_row->add_child(std::make_unique<CheckBox>("Отразить"));
    mirror_box_->set_name("Mirror");
    mirror_box_->toggled.connect(this, [this](bool) { mirror_changed(); });

    preview_ = preview_column->add_child(std::make_unique<WeaponPreview>());
    preview_->set_v_size_flags(SIZE_EXPAND_FILL);
    preview_->set_h_size_flags(SIZE_EXPAND_FILL);
    preview_->set_custom_minimum_size({240, 160});
    // The preview reports raw positions and keeps no editing state; the lab decides whether a
    // press has caught a point.
    preview_->pressed = [this](Vector2 at) { return press_preview(at); };
    preview_->moved = [this](Vector2 at) { move_preview(at); };
    preview_->released = [this] { release_preview(); };
    // As a child of the preview, the test fire shares its coordinates, so results of to_preview
    // can be handed to it unchanged.
    test_fire_ = preview_->add_child(std::make_unique<TestFire>());
    // A new size moves the picture inside the preview. Casings already thrown were placed by the
    // old geometry, so they are cleared before the redraw.
    preview_->resized.connect(this, [this] {
        if (test_fire_) test_fire_->reset();
        refresh_preview();
    });

    auto* zoom_row = add_box(*preview_column, false, "ZoomRow", 10);
    Label* zoom_caption = add_label(*zoom_row, "Масштаб", "ZoomCaption", "MutedLabel");
    zoom_caption->set_v_size_flags(SIZE_SHRINK_CENTER);
    zoom_ = zoom_row->add_child(std::make_unique<HSlider>("Zoom"));
    zoom_->set_range(MIN_ZOOM, MAX_ZOOM, 1.0, false);
    zoom_->set_exp_ratio(true);
    zoom_->set_value_no_signal(DEFAULT_PIXEL_SCALE);
    zoom_->set_h_size_flags(SIZE_EXPAND_FILL);
    zoom_->set_v_size_flags(SIZE_SHRINK_CENTER);
    zoom_->value_changed.connect(this, [this](double) { zoom_changed(); });

    // The fire buttons wrap onto a second row in a narrow window.
    auto* fire_row = preview_column->add_child(std::make_unique<HFlowContainer>("FireRow"));
    fire_row->add_theme_constant_override("h_separation", 8);
    fire_row->add_theme_constant_override("v_separation", 6);
    shoot_ = add_button(*fire_row, "Выстрел", "Shoot");
    burst_ = add_button(*fire_row, "Серия", "Burst");
    burst_->set_tooltip_text("Удерживайте, чтобы стрелять с базовым темпом");
    unload_ = add_button(*fire_row, "Разрядить", "Unload");
    listen_ = add_button(*fire_row, "Прослушать", "Listen");
    casings_box_ = fire_row->add_child(std::make_unique<CheckBox>("Гильзы"));
    casings_box_->set_name("Casings");
    casings_box_->set_pressed_no_signal(true);
    shoot_->pressed.connect(this, [this] { shoot_preview(); });
    // Holding the button fires through _process for as long as `firing` is set. Both button_up and
    // pressed end the burst; stopping twice does no harm.
    burst_->button_down.connect(this, [this] { start_burst(); });
    burst_->button_up.connect(this, [this] { stop_burst(); });
    burst_->pressed.connect(this, [this] { stop_burst(); });
    unload_->pressed.connect(this, [this] { unload_preview(); });
    listen_->pressed.connect(this, [this] { listen_preview(); });
    casings_box_->toggled.connect(this, [this](bool on) {
        if (test_fire_) test_fire_->set_casings_visible(on);
    });
    details_ = add_label(*preview_column, "", "FireDetails", "MutedLabel");

    // The inspector.
    BoxContainer* inspector = add_column(*columns, "Inspector", 220);
    name_ = add_label(*inspector, "", "ItemName");
    name_->add_theme_color_override("font_color", shell::ProjectTheme::GOLD);
    name_->add_theme_font_size_override("font_size", 18);
    name_->set_autowrap_mode(AutowrapMode::WORD);
    kind_ = add_label(*inspector, "", "ItemKind", "MutedLabel");
    size_ = add_label(*inspector, "", "PictureSize", "MutedLabel");
    inspector->add_child(std::make_unique<HSeparator>());
    add_label(*inspector, "Точка оружия", "PointCaption");
    point_picker_ = inspector->add_child(std::make_unique<OptionButton>("PointPicker"));
    point_picker_->set_custom_minimum_size({0, 34});
    point_picker_->item_selected.connect(this, [this](int32_t i) { select_point(i); });
    auto* fields = inspector->add_child(std::make_unique<GridContainer>("Fields"));
    fields->set_columns(2);
    fields->add_theme_constant_override("h_separation", 8);
    fields->add_theme_constant_override("v_separation", 6);
    add_label(*fields, "X", "XCaption")->set_v_size_flags(SIZE_SHRINK_CENTER);
    x_field_ = fields->add_child(std::make_unique<SpinBox>("X"));
    add_label(*fields, "Y", "YCaption")->set_v_size_flags(SIZE_SHRINK_CENTER);
    y_field_ = fields->add_child(std::make_unique<SpinBox>("Y"));
    // Both fields share one handler, which sends X and Y together as one point.
    for (SpinBox* f : {x_field_, y_field_}) {
        f->set_h_size_flags(SIZE_EXPAND_FILL);
        f->set_rounded(true);
        f->value_changed.connect(this, [this](double) { field_changed(); });
    }
    reset_ = add_button(*inspector, "Сбросить точки", "ResetPoints");
    reset_->pressed.connect(this, [this] { reset_view(); });
    Label* hint = add_label(*inspector, "Перетащите точку на спрайте или задайте X и Y.", "Hint", "MutedLabel");
    hint->set_autowrap_mode(AutowrapMode::WORD);

    // Connected after the three columns are filled, because arrange_columns uses list_, name_ and
    // preview_ without testing them for null.
    resized.connect(this, [this] { arrange_columns(); });
    arrange_columns();

    feedback_ = add_label(*page, "", "Feedback");
    feedback_->add_theme_color_override("font_color", shell::ProjectTheme::GOLD);
    feedback_->set_text_overrun_behavior(TextOverrunBehavior::TRIM_ELLIPSIS);

    confirm_ = add_overlay_child(std::make_unique<ConfirmationDialog>("Confirm"));
    confirm_->set_text(std::string(CONFIRM_TEXT));
    confirm_->set_autowrap(true);
    // The OK button leaves and drops the unsaved edits. Cancel has no handler here, so the page
    // and its edits stay as they are.
    confirm_->set_ok_button_text("Вернуться");
    confirm_->set_cancel_button_text("Остаться");
    confirm_->confirmed.connect(this, [this] { back_to_sections(); });
}

// Runs on each resize and sets the minimum sizes for both layouts, so that crossing NARROW_WIDTH
// in either direction leaves nothing behind from the other. The list, for example, goes from 220
// wide with no minimum height to 240 high with no minimum width, and back.
void WeaponLab::arrange_columns() {
    if (!columns_ || !title_row_) return;
    // A narrow window stacks the list, the preview and the inspector, each at a usable height.
    const bool narrow = get_size().x < NARROW_WIDTH;
    columns_->set_columns(narrow ? 1 : 3);
    title_row_->set_columns(narrow ? 1 : 2);
    if (auto* list_panel = list_->get_parent_control()->get_parent_control()->get_parent_control())
        list_panel->set_custom_minimum_size({narrow ? 0.0f : 220.0f, narrow ? 240.0f : 0.0f});
    if (auto* inspector = name_->get_parent_control()->get_parent_control()->get_parent_control())
        inspector->set_custom_minimum_size({narrow ? 0.0f : 220.0f, 0.0f});
    preview_->set_custom_minimum_size({240.0f, narrow ? 260.0f : 160.0f});
}

// rows_ and the list grow in step, so a row number from the list is an index into rows_. The
// stored pointers refer to entries of Catalog::ITEMS. Without a picture source or a view the row
// gets an empty icon.
void WeaponLab::fill_list() {
    rows_.clear();
    list_->clear();
    rig::RigPictures* pictures = this->pictures();
    for (int index : Catalog::sorted_indices(false)) {
        const CatalogItem& item = Catalog::ITEMS[size_t(index)];
        rows_.push_back(&item);
        TextureRef icon;
        if (pictures && !item.views.empty()) icon = pictures->texture(item.views.front().texture);
        const int32_t row = list_->add_item(std::string(item.name), icon);
        list_->set_item_tooltip(row, std::string(item.name));
    }
}

// Serves both the list's signal, when the row is already marked, and calls from code, when it may
// not be; hence the comparison before select. Rows out of range are ignored.
void WeaponLab::select_item(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    active_item = rows_[size_t(row)];
    if (list_ && list_->get_selected() != row) list_->select(row);
    name_->set_text(std::string(active_item->name));
    configurations_ = Catalog::configurations(active_item->id);
    mod_picker_->clear();
    // The picker's entries follow the order of configurations_, so its index can go straight to
    // select_configuration.
    for (const CatalogItem* c : configurations_)
        mod_picker_->add_item(c == active_item ? std::string("Базовая версия") : std::string(Catalog::mod_label(c->id)));
    mod_picker_->set_visible(configurations_.size() > 1);
    mod_picker_->select(0);
    select_configuration(0);
}

// Switches the lab to one configuration of the chosen weapon. `configuration` and active_view are
// set first, because view_key, current_points and the picture checks below read them. Drag, burst
// and test fire are stopped, since they belong to the weapon just left. Both ends of the method
// lead to refresh_preview, directly or through select_point.
void WeaponLab::select_configuration(int index) {
    if (index < 0 || index >= int(configurations_.size())) return;
    configuration = configurations_[size_t(index)];
    if (mod_picker_->get_selected() != index) mod_picker_->select(index);
    kind_->set_text(std::string(configuration->kind));
    active_view = configuration->views.empty() ? rig::WeaponView{} : configuration->views.front();
    dragging = false;
    firing = false;
    if (test_fire_) test_fire_->reset();

    const TestFire::Profile p = TestFire::profile(configuration->id);
    // Set from the profile first; a missing picture can disable the buttons again further down,
    // but does not enable them.
    shoot_->set_disabled(!p.fires);
    burst_->set_disabled(!p.fires);
    listen_->set_visible(p.fires);
    casings_box_->set_visible(p.fires);
    unload_->set_visible(configuration->id == "webley");
    if (p.fires) {
        // An interval of 0.12 s comes out as 500 shots a minute.
        const int per_minute = int(std::lround(60.0 / double(p.interval)));
        const std::string sounds = p.sounds.size() == 1 ? std::string("Звук выстрела")
                                                        : std::to_string(p.sounds.size()) + " звуков по кругу";
        details_->set_text(std::to_string(per_minute) + " выстр./мин  ·  " + sounds);
    } else {
        details_->set_text("");
    }
    // Changed silently, as the redraw at the end of the method picks up the new zoom.
    zoom_->set_value_no_signal(DEFAULT_PIXEL_SCALE);

    rig::RigPictures* pictures = this->pictures();
    const Vector2i texture = pictures ? pictures->size(active_view.texture) : Vector2i{};
    // Needs a picture source, a view, a real picture and a size above zero. Dragging, firing and
    // drawing the points all depend on this flag.
    picture_ok_ = pictures && !active_view.empty() && !pictures->is_placeholder(active_view.texture) &&
                  texture.x > 0 && texture.y > 0;
    const float density = Catalog::texels_per_pixel(active_view);
    // The size is shown in drawn pixels: a picture of 256 × 96 at a density of 2 reads 128 × 48.
    // The points stay in source pixels, which the tooltip explains when the two differ.
    const Vector2i shown{int(float(texture.x) / density), int(float(texture.y) / density)};
    size_->set_text(std::to_string(shown.x) + " × " + std::to_string(shown.y) + " px");
    size_->set_tooltip_text(density != 1.0f ? "Исходник " + std::to_string(texture.x) + " × " +
                                                  std::to_string(texture.y) +
                                                  " px. Поля X и Y используют исходные пиксели."
                                            : std::string());
    // A point may lie outside the picture by up to ANCHOR_LIMIT source pixels on each side.
    // Without a picture the size is zero and the range is the limit either way.
    x_field_->set_range(-ANCHOR_LIMIT, texture.x + ANCHOR_LIMIT, 1.0, false);
    y_field_->set_range(-ANCHOR_LIMIT, texture.y + ANCHOR_LIMIT, 1.0, false);

    // picker_kinds_ matches the picker entry for entry, and refresh_preview fills the preview's
    // points in the same order. press_preview relies on this when it uses a point's index as a
    // picker index.
    picker_kinds_.clear();
    point_picker_->clear();
    for (const AnchorPoints::Entry& e : current_points()) {
        picker_kinds_.push_back(e.kind);
        point_picker_->add_item(std::string(point_label(e.kind)));
    }
    if (!picture_ok_) {
        // Without a picture there is nothing to place the points on or to fire from.
        shoot_->set_disabled(true);
        burst_->set_disabled(true);
        unload_->set_disabled(true);
        show_feedback("Нет картинки " + std::string(active_view.texture) +
                      ": просмотр пуст, точки, стрельба и перетаскивание отключены.");
    } else {
        // This button has to be enabled again here after a weapon without a picture; the shoot and
        // burst buttons were already set from the profile above.
        unload_->set_disabled(false);
    }
    if (!picker_kinds_.empty()) {
        point_picker_->select(0);
        select_point(0);
    } else {
        // A view without points must not keep the last weapon's choice, or set_point would look
        // for that kind here.
        point_id.clear();
        refresh_preview();
    }
}

void WeaponLab::select_point(int index) {
    if (index < 0 || index >= int(picker_kinds_.size())) return;
    point_id = picker_kinds_[size_t(index)];
    if (point_picker_->get_selected() != index) point_picker_->select(index);
    refresh_fields();
    refresh_preview();
}

// Values go in silently. With the signal, each refresh would come back through field_changed as if
// the user had typed it.
void WeaponLab::refresh_fields() {
    const std::optional<Vector2> p = current_points().get(point_id);
    x_field_->set_value_no_signal(p ? p->x : 0.0);
    y_field_->set_value_no_signal(p ? p->y : 0.0);
}

// The one way in for new positions, from dragging and from the fields alike; the position is in
// source pixels. A kind the view lacks is refused, and an unchanged position returns early, so
// moving the pointer within one source pixel does not mark the page as unsaved.
void WeaponLab::set_point(Vector2i point) {
    if (!configuration || point_id.empty()) return;
    const std::optional<Vector2> now = current_points().get(point_id);
    if (!now) return;
    if (Vector2(point) == *now) return;
    // The first change in a view creates its entry; points not stored there go on coming from the
    // defaults.
    edits[view_key()].set(point_id, Vector2(point));
    dirty = true;
    show_feedback("Есть несохранённые правки.");
    refresh_fields();
    refresh_preview();
}

void WeaponLab::field_changed() {
    set_point({int(std::lround(x_field_->get_value())), int(std::lround(y_field_->get_value()))});
}

// Goes back to the catalog's defaults, not to the last saved state, because loaded points live in
// `edits` too. Other views keep theirs. The page becomes dirty, as the file still holds the old
// points until the next save.
void WeaponLab::reset_view() {
    auto it = edits.find(view_key());
    if (it == edits.end()) return;
    edits.erase(it);
    dirty = true;
    show_feedback("Точки сброшены.");
    refresh_fields();
    refresh_preview();
}

void WeaponLab::zoom_changed() {
    // Thrown casings and the floor they fall to were worked out at the old zoom, so they are
    // cleared before the geometry changes.
    if (test_fire_) test_fire_->reset();
    refresh_preview();
}

void WeaponLab::mirror_changed() {
    // Mirroring turns the direction of fire around, so shots from before the change are cleared.
    if (test_fire_) test_fire_->reset();
    refresh_preview();
}

// Rebuilds all that the preview draws from the present choice, the controls and current_points.
// Nothing is carried over from the last call, so it can be called after any change. The geometry
// comes first, because the points are placed through it.
void WeaponLab::refresh_preview() {
    if (!preview_) return;
    rig::RigPictures* pictures = this->pictures();
    const Vector2i texture = picture_ok_ && pictures ? pictures->size(active_view.texture) : Vector2i{};
    preview_->geometry = PreviewGeometry::compute(texture, preview_->get_size(), zoom(),
                                                  Catalog::texels_per_pixel(active_view), mirror_box_->is_pressed());
    preview_->texture = picture_ok_ && pictures ? pictures->texture(active_view.texture) : nullptr;
    preview_->show_points = points_box_->is_pressed() && picture_ok_;
    preview_->points.clear();
    preview_->chosen = -1;
    if (preview_->geometry.valid) {
        const AnchorPoints points = current_points();
        for (const std::string& kind : picker_kinds_) {
            // The size before the push is the index this point is about to take; `chosen` stays -1
            // when no point matches.
            if (kind == point_id) preview_->chosen = int(preview_->points.size());
            preview_->points.push_back({kind, preview_->geometry.to_preview(points.get_or(kind, {})), point_color(kind)});
        }
    }
    preview_->refresh();
}

// Returns true when the press has caught a point. The point is selected before the drag starts,
// because moves go to point_id through set_point.
bool WeaponLab::press_preview(Vector2 at) {
    dragging = false;
    if (!points_box_->is_pressed() || !picture_ok_) return false;
    const int index = WeaponPreview::nearest_point(preview_->points, at);
    if (index < 0) return false;
    select_point(index);
    dragging = true;
    return true;
}

// Tested on each move, since the points can be hidden while the button is still held; the drag
// then ends where it was.
void WeaponLab::move_preview(Vector2 at) {
    if (!points_box_->is_pressed() || !picture_ok_) {
        dragging = false;
        return;
    }
    // The geometry undoes zoom and mirroring, so the stored point is the same whichever way the
    // weapon is shown.
    if (dragging) set_point(preview_->geometry.to_texel(at));
}

void WeaponLab::release_preview() {
    dragging = false;
}

// Serves single shots and each frame of a burst. Calls that come too early are dropped by the
// cooldown in TestFire, so no rate is kept here. A weapon without a muzzle point does not fire.
void WeaponLab::shoot_preview() {
    if (!configuration || !test_fire_ || !picture_ok_) return;
    const AnchorPoints points = current_points();
    const std::optional<Vector2> muzzle = points.get("muzzle");
    if (!muzzle) return;
    const PreviewGeometry& g = preview_->geometry;
    if (!g.valid) return;
    // The casing leaves from the ejection point, failing that from the grip, and failing both from
    // the muzzle.
    const Vector2 eject = points.get_or("ejection", points.get_or("grip", *muzzle));
    const Vector2 direction{g.mirrored ? -1.0f : 1.0f, 0.0f};
    test_fire_->shoot(configuration->id, g.to_preview(*muzzle), g.to_preview(eject), direction, g.floor_line(),
                      g.effect_scale());
}

void WeaponLab::start_burst() {
    firing = true;
    // The first shot goes off at once instead of waiting for the next frame.
    shoot_preview();
}

void WeaponLab::stop_burst() {
    firing = false;
}

void WeaponLab::unload_preview() {
    if (!configuration || !test_fire_ || !picture_ok_) return;
    const AnchorPoints points = current_points();
    // Unlike a shot, unloading has no substitute point: without an ejection point nothing drops.
    const std::optional<Vector2> eject = points.get("ejection");
    const PreviewGeometry& g = preview_->geometry;
    if (!eject || !g.valid) return;
    test_fire_->unload_revolver(g.to_preview(*eject), g.floor_line(), g.mirrored ? -1.0f : 1.0f, g.effect_scale());
}

// Needs neither picture nor geometry, so a weapon whose picture is missing can still be heard.
void WeaponLab::listen_preview() {
    if (configuration && test_fire_) test_fire_->play_report(configuration->id);
}

// At 60 frames a second an interval of 0.12 s spans 7.2 frames, so held fire shoots on the eighth,
// about 450 times a minute instead of 500.
void WeaponLab::_process(double) {
    if (firing) shoot_preview();
}

// Reads the saved points of all catalog views, not just the chosen one. save_points writes `edits`
// as a whole, so a view left out here would vanish from the file at the next save. When reading
// fails `edits` stays empty and the defaults show.
void WeaponLab::load_points() {
    edits.clear();
    const Variant anchors = Catalog::load_saved_anchors(anchor_file());
    if (anchors.is_nil()) {
        show_feedback("Не удалось прочитать сохранённые точки.");
        return;
    }
    rig::RigPictures* pictures = this->pictures();
    for (const CatalogItem& item : Catalog::ITEMS) {
        for (const rig::WeaponView& view : item.views) {
            const Vector2i size = pictures ? pictures->size(view.texture) : Vector2i{};
            // The picture's size goes along with the saved data; it is zero when there is no
            // picture source.
            AnchorPoints saved = Catalog::saved_points(anchors, Catalog::variant_key(item, view), view, size);
            if (!saved.empty()) edits[Catalog::variant_key(item, view)] = std::move(saved);
        }
    }
    dirty = false;
}

// Each failure shows its reason, returns false and leaves `dirty` set, so leaving the page still
// asks. The text is made and measured before the file is touched.
bool WeaponLab::save_points() {
    auto fail = [this](const std::string& reason) {
        show_feedback("Не удалось сохранить точки (" + reason + ").");
        return false;
    };
    // Comes first because the workspace folder may not exist yet on a first save.
    FileStatus made = make_folders(workspace_directory);
    if (!made.ok()) return fail(made.message);
    Catalog::Edits list(edits.begin(), edits.end());
    const std::string text = Catalog::anchors_text(list);
    if (text.empty()) return fail("JSON");
    // What the catalog would refuse to read is never written: the old file stays.
    if (text.size() > Catalog::MAX_FILE_BYTES) return fail("файл длиннее " + std::to_string(Catalog::MAX_FILE_BYTES) + " байт");
    FileStatus written = write_atomically(anchor_file(), std::string_view(text));
    if (!written.ok()) {
        // The writer removes its temporary; a left-over one from an earlier failure goes too.
        (void)remove_file(temp_path_for(anchor_file()));
        return fail(written.message);
    }
    dirty = false;
    show_feedback("Точки сохранены · anchors.json");
    return true;
}

void WeaponLab::show_storage() {
    if (in_browser()) {
        // Saving first makes the download match what is on the screen; a failed save has already
        // shown its own message.
        if (!save_points()) return;
        FileBytes saved = read_file(anchor_file(), Catalog::MAX_FILE_BYTES);
        if (!saved.ok()) {
            show_feedback("Не удалось сохранить точки (" + saved.status.message + ").");
            return;
        }
        // `web` is known to be set here, as in_browser() is false without it.
        if (!web->download(std::string(DOWNLOAD_NAME), saved.bytes, "application/json"))
            show_feedback("Браузер не принял загрузку weapon_anchors.json.");
        return;
    }
    // The folder is made first so that there is something to open even before the first save.
    // Nothing is saved on this path.
    FileStatus made = make_folders(workspace_directory);
    if (!made.ok()) {
        show_feedback("Не удалось создать папку настроек (" + made.message + ").");
        return;
    }
    // Only the lab's own folder, as an absolute path, handed straight to the system's opener.
    std::error_code error;
    // The overload with an error code reports a failure instead of throwing; the test below then
    // skips the opener and shows the message.
    const fs::path folder = fs::absolute(workspace_directory, error);
    if (error || !system || !system->open_with_handler(folder.lexically_normal().string()))
        show_feedback("Не удалось открыть папку " + workspace_directory.string() + ".");
}

// The exit button and the cancel key both come here, so neither can pass the question about
// unsaved edits.
void WeaponLab::request_exit() {
    // One dialog at a time: while it shows, another request changes nothing.
    if (confirm_ && confirm_->is_open()) return;
    if (dirty && confirm_) {
        confirm_->popup_centered();
        return;
    }
    back_to_sections();
}

// Leaves without saving or asking; the dialog's OK button calls it directly, while the other ways
// out go through request_exit.
void WeaponLab::back_to_sections() {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(SECTIONS);
}

void WeaponLab::_unhandled_input(InputEvent& event) {
    if (!is_cancel(event)) return;
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    request_exit();
}

// Does nothing until build has made the label, and each message replaces the one before.
void WeaponLab::show_feedback(std::string text) {
    if (feedback_) feedback_->set_text(std::move(text));
}

}  // namespace qrv::labs
