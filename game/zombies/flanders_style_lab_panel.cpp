// The shading lab's style panel: the comparison group beside the start, the main panel, the
// reopen button, the asset-pixel menu and the pistol menu, and what each control does to the live
// soldier. Nothing of it is stored: every visit starts from the start preset.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/physics/collision_object2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/render3d/node3d.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/base_button.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/destructible_crates.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/depot_camera.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/gear.h"
#include "game/models/model_catalog.h"
#include "game/models/zombie_player_art.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/coop.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/settings.h"
#include "game/zombies/arm_outline.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/native_samples.h"
#include "game/zombies/weapon_style.h"

namespace qrv::zombies {

using combat::Runner;
using models::flanders_rifle_art;
using models::Gear;

namespace {

// make_panel puts the main, asset-pixel and pistol panels in this group and build_controls adds
// the reopen button, so every top-level piece of the style panel that can cover the field belongs
// to it. A new floating control needs the same group.
constexpr const char* BARRIER = "mobile_ui_barrier";
constexpr const char* TOUCH_SLIDER = "mobile_touch_slider";

// Resolves a stored id afresh on each call, so no getter below hands out a cached pointer. The
// result can be null between one call and the next, and callers test it each time.
template <class T>
T* live(ObjectId id) {
    return ObjectDB::get_as<T>(id);
}

// The step decides the format: below 1 the value keeps two decimals, otherwise it is rounded to a
// whole number. With step 0.25 and " px", 1.0 reads "1.00 px"; with step 5 and "%", 250.0 reads
// "250%". The text is cut at 47 characters.
std::string readout_text(double value, const std::string& suffix, double step) {
    char text[48];
    if (step < 1.0)
        std::snprintf(text, sizeof text, "%.2f%s", value, suffix.c_str());
    else
        std::snprintf(text, sizeof text, "%d%s", int(std::lround(value)), suffix.c_str());
    return text;
}

// A font size of 0 leaves the theme's size in place. The parent owns the label, so the returned
// pointer lasts only as long as the parent keeps it.
Label* add_label(Control& parent, std::string text, int font_size = 0) {
    auto* label = parent.add_child(std::make_unique<Label>(std::move(text)));
    if (font_size > 0) label->add_theme_font_size_override("font_size", font_size);
    return label;
}

BoxContainer* add_box(Control& parent, bool vertical, int separation, std::string name = {}) {
    auto* box = parent.add_child(std::make_unique<BoxContainer>(vertical, std::move(name)));
    box->add_theme_constant_override("separation", separation);
    return box;
}

// The picker refuses keyboard focus, as the buttons and sliders of the panel do, so choosing an
// item does not leave the keys with it instead of the game.
OptionButton* add_picker(Control& parent, std::string name) {
    auto* picker = parent.add_child(std::make_unique<OptionButton>(std::move(name)));
    picker->set_focus_mode(Control::FocusMode::NONE);
    return picker;
}

}  // namespace

// ---- Looking up ---------------------------------------------------------------------------------

PanelContainer* flanders_style_lab::panel() const { return live<PanelContainer>(panel_); }
Button* flanders_style_lab::reopen() const { return live<Button>(reopen_); }
PanelContainer* flanders_style_lab::grid_panel() const { return live<PanelContainer>(grid_panel_); }
CheckBox* flanders_style_lab::grid_enabled() const { return live<CheckBox>(grid_enabled_); }
OptionButton* flanders_style_lab::grid_choice() const { return live<OptionButton>(grid_choice_); }
PanelContainer* flanders_style_lab::pistol_panel() const { return live<PanelContainer>(pistol_panel_); }
CheckBox* flanders_style_lab::pistol_independent() const { return live<CheckBox>(pistol_independent_); }
HSlider* flanders_style_lab::colt_scale_slider() const { return live<HSlider>(colt_scale_slider_); }
// Entries are in the order X, Y, Z and are null one by one: while the menu is being built, or when
// there is none, part of the array or all of it is absent.
std::array<HSlider*, 3> flanders_style_lab::pistol_axes() const {
    return {live<HSlider>(pistol_axes_[0]), live<HSlider>(pistol_axes_[1]), live<HSlider>(pistol_axes_[2])};
}
std::array<HSlider*, 4> flanders_style_lab::pistol_sliders() const {
    return {live<HSlider>(pistol_sliders_[0]), live<HSlider>(pistol_sliders_[1]), live<HSlider>(pistol_sliders_[2]),
            live<HSlider>(pistol_sliders_[3])};
}
HSlider* flanders_style_lab::pistol_outline_width() const { return live<HSlider>(pistol_outline_width_); }
OptionButton* flanders_style_lab::character_choice() const { return live<OptionButton>(character_choice_); }
OptionButton* flanders_style_lab::lab_weapon_choice() const { return live<OptionButton>(lab_weapon_choice_); }
OptionButton* flanders_style_lab::animation_choice() const { return live<OptionButton>(animation_choice_); }
OptionButton* flanders_style_lab::facing_choice() const { return live<OptionButton>(facing_choice_); }
OptionButton* flanders_style_lab::headgear_choice() const { return live<OptionButton>(headgear_choice_); }
std::array<HSlider*, 4> flanders_style_lab::sliders() const {
    return {live<HSlider>(sliders_[0]), live<HSlider>(sliders_[1]), live<HSlider>(sliders_[2]),
            live<HSlider>(sliders_[3])};
}
HSlider* flanders_style_lab::outline_width_slider() const { return live<HSlider>(outline_width_slider_); }
std::array<BaseButton*, 3> flanders_style_lab::contour_toggles() const {
    return {live<BaseButton>(contour_toggles_[0]), live<BaseButton>(contour_toggles_[1]),
            live<BaseButton>(contour_toggles_[2])};
}
ScrollContainer* flanders_style_lab::main_scroll() const { return live<ScrollContainer>(main_scroll_); }
ScrollContainer* flanders_style_lab::pistol_scroll() const { return live<ScrollContainer>(pistol_scroll_); }
Node2D* flanders_style_lab::comparison() const { return live<Node2D>(comparison_); }
// Freed groups stay in the list as null instead of being dropped, because apply_grid_controls
// compares the position in this list with the chosen density id.
std::vector<Node2D*> flanders_style_lab::native_groups() const {
    std::vector<Node2D*> out;
    for (ObjectId id : native_groups_) out.push_back(live<Node2D>(id));
    return out;
}
// The order is soldier, sandbags, crates. build_comparison uses the same index to pick the sample
// picture and its offset, so a missing object must keep its slot as null.
std::vector<Node2D*> flanders_style_lab::compared_objects() const {
    std::vector<Node2D*> out;
    for (ObjectId id : compared_) out.push_back(live<Node2D>(id));
    return out;
}
// Matches by instance id, not by address. Code that sets a slider silently needs this label, since
// the slider's own handler, which normally rewrites the text, does not run then.
Label* flanders_style_lab::readout_of(const HSlider* slider) const {
    if (!slider) return nullptr;
    for (const auto& [s, label] : readouts_)
        if (s == slider->get_instance_id()) return live<Label>(label);
    return nullptr;
}

// The menus are tested before the main panel because they take its place. The reopen button is
// tested only for existence, so it is the answer whenever it was built and no panel shows; NONE
// means the scene has no such button either.
flanders_style_lab::Front flanders_style_lab::front_panel() const {
    auto shown = [](const Control* c) { return c && c->is_visible_in_tree(); };
    if (shown(pistol_panel())) return Front::PISTOL_MENU;
    if (shown(grid_panel())) return Front::GRID_MENU;
    if (shown(panel())) return Front::MAIN_PANEL;
    if (reopen()) return Front::REOPEN;
    return Front::NONE;
}

Control* flanders_style_lab::front_control() const {
    switch (front_panel()) {
        case Front::PISTOL_MENU: return pistol_panel();
        case Front::GRID_MENU: return grid_panel();
        case Front::MAIN_PANEL: return panel();
        case Front::REOPEN: return reopen();
        case Front::NONE: break;
    }
    return nullptr;
}

// A store set on the scene wins over the session's. Null is a normal result when there is neither,
// and the callers here then keep their own defaults.
const shell::Settings* flanders_style_lab::lab_settings() const {
    if (settings) return settings;
    if (const shell::Coop* coop = shell::Coop::of(this)) return &coop->game_settings;
    return nullptr;
}

// ---- The comparison group -----------------------------------------------------------------------

void flanders_style_lab::build_comparison() {
    Runner* fighter = runner();
    // Without a fighter the group is laid out around the world origin.
    const Vector2 start = fighter ? fighter->get_position() : Vector2{};
    auto* group = make_child<Node2D>("PixelComparison");
    group->set_y_sort_enabled(true);
    // COMPARISON_OFFSET holds positive numbers and the signs are applied here: a start at (100,
    // 200) puts the group at (55, 260). return_to_comparison applies the opposite signs, so the
    // two must change together.
    group->set_position(start + Vector2(-COMPARISON_OFFSET.x, COMPARISON_OFFSET.y));
    comparison_ = group->get_instance_id();

    // A frozen flat-art soldier holding the Lewis gun.
    std::unique_ptr<Runner> made = Runner::make();
    made->set_name("RegularBritish");
    // The soldier is a child of the lab and not of the group, so the group's position has to be
    // added: it stands at start + (−185, 60). The sandbags and crates below are the group's
    // children and take their offsets directly.
    made->set_position(group->get_position() + REGULAR_OFFSET);
    Runner* regular = add_child(std::move(made));
    // The soldier is a still exhibit: with both kinds of processing off it does not act, and with
    // layer and mask at 0 it neither gets hit nor collides with anything.
    regular->set_physics_process(false);
    regular->set_process(false);
    regular->set_collision_layer(0);
    regular->set_collision_mask(0);
    // A copy of the list, because the loop removes the soldier from the groups while walking
    // through them. Leaving them also keeps searches by group from finding this extra runner.
    const std::vector<std::string> groups = regular->get_groups();
    for (const std::string& g : groups) regular->remove_from_group(g);
    regular->enable_rig_art();
    // The pose is presented once and then stays, since the runner no longer processes.
    if (regular->rig_art) regular->rig_art->present(false, rig::RigArt::Pose::STAND, 0, 0, "lewis");

    std::unique_ptr<combat::SandbagCover> cover = combat::SandbagCover::make_2x1();
    cover->set_position(SANDBAGS_AT);
    combat::SandbagCover* bags = group->add_child(std::move(cover));
    std::unique_ptr<battle::destructible_crates> crates_made = battle::destructible_crates::make();
    crates_made->set_position(CRATES_AT);
    battle::destructible_crates* crates = group->add_child(std::move(crates_made));
    // Scenery only: nothing shoots, blasts or walks into the compared props.
    for (CollisionObject2D* body : std::initializer_list<CollisionObject2D*>{bags, crates}) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
        for (const std::string& g : std::vector<std::string>(body->get_groups())) body->remove_from_group(g);
    }
    // The crates' aim area is a collision object of its own, so clearing the crates' layer above
    // does not cover it; left alone it could still be found as something to aim at.
    if (Node* area = crates->get_node_or_null("AimTarget"))
        if (auto* a = dynamic_cast<CollisionObject2D*>(area)) a->set_collision_layer(0);
    // This order is the index used for "Sample0", "Sample1" and "Sample2" and for the pictures of
    // each density. Reordering it would put a picture over the wrong object.
    compared_ = {regular->get_instance_id(), bags->get_instance_id(), crates->get_instance_id()};

    rig::RigPictures* pictures = rig::RigPictures::of(*this);
    // Emptied first, so that building again does not leave old ids in front and shift the list
    // against the densities.
    native_groups_.clear();
    // One group is made for each density, and each holds a sample of every compared object. All
    // start hidden; apply_grid_controls shows at most one of them in place of the live objects.
    for (size_t d = 0; d < NativeSamples::SAMPLES.size(); ++d) {
        const NativeSamples::Density& density = NativeSamples::SAMPLES[d];
        auto* samples = make_child<Node2D>("NativeSamples" + std::to_string(d));
        samples->set_y_sort_enabled(true);
        samples->hide();
        native_groups_.push_back(samples->get_instance_id());
        const std::vector<Node2D*> objects = compared_objects();
        for (size_t i = 0; i < objects.size(); ++i) {
            auto* sprite = samples->make_child<Sprite2D>("Sample" + std::to_string(i));
            // Without a picture store the sprites are still made, only with no texture, so the
            // indexes stay complete.
            if (pictures) sprite->set_texture(pictures->texture(NativeSamples::path(int(d), int(i))));
            // With centring off the sprite's position is its top-left corner, which is how the
            // density's offset from the object's position is applied below.
            sprite->set_centered(false);
            sprite->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
            // One pixel of the picture covers step by step world units, so a step of 2 shows it as
            // a 2 by 2 block. Nearest filtering keeps the edges of those blocks hard.
            sprite->set_scale({float(density.step), float(density.step)});
            if (objects[i]) sprite->set_position(objects[i]->get_global_position() + density.pictures[i].offset);
        }
    }
}

// ---- Building the panels ------------------------------------------------------------------------

PanelContainer* flanders_style_lab::make_panel(Control& parent, std::string name) {
    auto* p = parent.add_child(std::make_unique<PanelContainer>(std::move(name)));
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(PANEL_BACKGROUND));
    style->set_border_color(Color::html(PANEL_BORDER));
    style->set_border_width_all(1);
    style->set_content_margin(SIDE_LEFT, 14.0f);
    style->set_content_margin(SIDE_TOP, 11.0f);
    style->set_content_margin(SIDE_RIGHT, 14.0f);
    style->set_content_margin(SIDE_BOTTOM, 12.0f);
    p->add_theme_stylebox_override("panel", style);
    // The panel's own background takes the pointer too, so a click between two controls does not
    // fall through to what lies behind.
    p->set_mouse_filter(Control::MouseFilter::STOP);
    p->add_to_group(BARRIER);
    return p;
}

// Goes through the virtual make_button, so a subclass that changes its buttons changes these as
// well.
Button* flanders_style_lab::add_menu_button(BoxContainer& column, std::string caption, std::function<void()> action) {
    return column.add_child(make_button(std::move(caption), std::move(action)));
}

// Builds a caption and readout in one row with the slider below, and records the pair for
// readout_of. The action receives the slider's raw value, for example 120 for 120%; dividing by
// 100 is left to the code that uses it.
HSlider* flanders_style_lab::add_slider(BoxContainer& column, std::string caption, double lower, double upper,
                                        double initial, std::function<void(double)> action, std::string suffix,
                                        double step) {
    auto* block = add_box(column, true, 2);
    auto* row = add_box(*block, false, 6);
    auto* name = add_label(*row, std::move(caption));
    name->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    auto* readout = add_label(*row, readout_text(initial, suffix, step));
    auto* slider = block->add_child(std::make_unique<HSlider>());
    // The limits and step come before the value, so that an initial 250 is measured against this
    // slider's 100 to 300 and not against whatever limits a new slider has.
    slider->set_min(lower);
    slider->set_max(upper);
    slider->set_step(step);
    // Set silently and before the handler is connected: building a slider must not run its action,
    // which may read controls that do not exist yet.
    slider->set_value_no_signal(initial);
    slider->add_to_group(TOUCH_SLIDER);
    slider->set_focus_mode(Control::FocusMode::NONE);
    // The wheel is left to the scroll container, so scrolling the panel with the pointer over a
    // slider does not change the slider's value.
    slider->set_scrollable(false);
    slider->set_custom_minimum_size({0.0f, touch_play() ? 44.0f : 16.0f});
    // The handler keeps the label's id instead of its pointer, so a label freed before the slider
    // is simply skipped.
    const ObjectId readout_id = readout->get_instance_id();
    // This handler is the only automatic link from a value to its readout and its effect. Every
    // set_value_no_signal bypasses both, so code using it must rewrite the text and apply the
    // values itself.
    slider->value_changed.connect(slider, [readout_id, suffix, step, action = std::move(action)](double value) {
        if (auto* label = ObjectDB::get_as<Label>(readout_id)) label->set_text(readout_text(value, suffix, step));
        if (action) action(value);
    });
    readouts_.emplace_back(slider->get_instance_id(), readout_id);
    return slider;
}

BaseButton* flanders_style_lab::add_part_toggle(BoxContainer& row, std::string caption, std::string tooltip) {
    auto* toggle = row.add_child(std::make_unique<Button>(std::move(caption)));
    toggle->set_toggle_mode(true);
    toggle->set_focus_mode(Control::FocusMode::NONE);
    toggle->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    toggle->set_tooltip_text(std::move(tooltip));
    // The new state is ignored because apply_inner_contours reads all three toggles again. The
    // parts go first: apply_controls then looks at whether the outline is active to size its mask
    // and choose the material.
    toggle->toggled.connect(toggle, [this](bool) {
        apply_inner_contours();
        apply_controls();
    });
    return toggle;
}

// The order matters. The two menus find their parent through the main panel, toggle_panel needs
// the reopen button to show when it collapses the panel, and the start preset comes last because
// it writes to the sliders and toggles made before it.
void flanders_style_lab::build_controls() {
    build_comparison();
    auto* layer = make_child<CanvasLayer>("StylePanel");
    layer->set_layer(PANEL_LAYER);
    panel_layer_ = layer->get_instance_id();
    auto* root = layer->add_child(std::make_unique<Control>("PanelRoot"));
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole view only to give the anchors something to hold on to; ignoring
    // the mouse keeps it from swallowing shots at the field.
    root->set_mouse_filter(Control::MouseFilter::IGNORE);
    build_main_panel(*root);

    Button* open = root->add_child(make_button(REOPEN, [this] { toggle_panel(); }));
    open->set_name("Reopen");
    open->add_to_group(BARRIER);
    place_top_right(*open, REOPEN_WIDTH);
    open->hide();
    reopen_ = open->get_instance_id();

    build_grid_menu();
    if (use_colt) build_pistol_menu();
    // On touch the panel starts collapsed. Both the panel and the reopen button exist by now, so
    // one toggle hides the first and shows the second.
    if (touch_play()) toggle_panel();
    // Only the scroll heights need new numbers after a resize; the panels are anchored to the
    // right edge and follow it by themselves.
    if (Viewport* view = get_viewport()) view->size_changed.connect(this, [this] { layout_controls(); });
    apply_start_preset();
}

void flanders_style_lab::build_main_panel(Control& layer_root) {
    PanelContainer* main = make_panel(layer_root, "StylePanel");
    panel_ = main->get_instance_id();
    // The wheel over the panel scrolls it and never reaches the camera's zoom.
    main->gui_input.connect(main, [main](InputEvent& event) {
        const auto* button = event.as<InputEventMouseButton>();
        if (button && (button->button_index == MouseButton::WHEEL_UP || button->button_index == MouseButton::WHEEL_DOWN ||
                       button->button_index == MouseButton::WHEEL_LEFT || button->button_index == MouseButton::WHEEL_RIGHT))
            main->accept_event();
    });
    place_top_right(*main, PANEL_WIDTH);
    auto* content = add_box(*main, true, 8, "Content");
    auto* header = add_box(*content, false, 8, "Header");
    auto* title = add_label(*header, TITLE, 19);
    title->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    Button* collapse = header->add_child(make_button(COLLAPSE, [this] { toggle_panel(); }));
    collapse->set_tooltip_text(COLLAPSE_TIP);

    auto* scroll = content->add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    main_scroll_ = scroll->get_instance_id();
    auto* column = add_box(*scroll, true, 8, "Column");
    column->set_h_size_flags(Control::SIZE_EXPAND_FILL);

    add_label(*column, "Модель персонажа");
    // Each item's id is its index in the catalogue, which switch_character casts back to a model.
    // The list order of the catalogue titles and the model values must therefore agree.
    OptionButton* bodies = add_picker(*column, "Character");
    for (size_t i = 0; i < models::ModelCatalog::TITLES.size(); ++i)
        bodies->add_item(std::string(models::ModelCatalog::TITLES[i]), int64_t(i));
    bodies->item_selected.connect(bodies, [this](int32_t index) { switch_character(index); });
    character_choice_ = bodies->get_instance_id();

    if (use_colt) {
        add_label(*column, "Оружие");
        OptionButton* weapons = add_picker(*column, "LabWeapon");
        // The item id is the gear id, not the row, and it also indexes Gear::TITLES.
        // apply_lab_weapon reads that id, so rows can be reordered freely here.
        for (int64_t w :
             {Gear::id(Gear::COLT), Gear::id(Gear::ENFIELD), Gear::id(Gear::MAUSER), Gear::id(Gear::MP18),
              Gear::id(Gear::MG0815), Gear::id(Gear::VICKERS), Gear::id(Gear::AUTO5), Gear::id(Gear::DOUBLE)})
            weapons->add_item(std::string(Gear::TITLES[size_t(w)]), w);
        weapons->item_selected.connect(weapons, [this](int32_t) { apply_lab_weapon(); });
        lab_weapon_choice_ = weapons->get_instance_id();
    }
    add_menu_button(*column, "Нативный пиксель ассетов…", [this] { toggle_grid_menu(); });

    add_label(*column, "Частота поз");
    OptionButton* rates = add_picker(*column, "PoseRate");
    rates->add_item("Исходная частота", 0);
    rates->add_item("Плавно · каждый кадр", 1);
    for (int rate : POSE_RATES) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "%d поз/с", rate);
        rates->add_item(caption, rate);
    }
    rates->set_tooltip_text("Частота смены поз тела. Движение и камера продолжают обновляться плавно.");
    // Ids 0 and 1 stand for the art's rates −1 and 0, hence the shift by one; larger ids are the
    // rate itself. So 0 gives −1, 1 gives 0 and 24 gives 24. apply_start_preset holds the inverse,
    // and both must change together.
    rates->item_selected.connect(rates, [this, rates](int32_t index) {
        const int64_t id = rates->get_item_id(index);
        if (flanders_rifle_art* art = soldier()) art->set_animation_fps(id <= 1 ? id - 1 : id);
    });
    animation_choice_ = rates->get_instance_id();

    add_label(*column, "Направления модели");
    OptionButton* facings = add_picker(*column, "Facings");
    // Here the id is the step count itself and goes to the art unchanged, with 0 for smooth
    // turning.
    facings->add_item("Плавный поворот", 0);
    for (int count : FACING_COUNTS) {
        char caption[40];
        std::snprintf(caption, sizeof caption, "%d направлений", count);
        facings->add_item(caption, count);
    }
    facings->item_selected.connect(facings, [this, facings](int32_t index) {
        if (flanders_rifle_art* art = soldier()) art->set_facing_steps(facings->get_item_id(index));
    });
    facing_choice_ = facings->get_instance_id();

    add_label(*column, "Головной убор");
    OptionButton* headgear = add_picker(*column, "Headgear");
    headgear->add_item("Фуражка", int64_t(shell::Settings::CAP));
    headgear->add_item("Без головного убора", int64_t(shell::Settings::BARE));
    headgear->add_item("Каска", int64_t(shell::Settings::HELMET));
    // The stored choice is selected before the handler is connected, so this only sets the picker
    // and does not call set_lab_headgear.
    if (const shell::Settings* store = lab_settings())
        (void)headgear->select_id(store->value(shell::Settings::HEADGEAR, shell::Settings::GLOBAL).as_int(0));
    headgear->item_selected.connect(headgear, [this, headgear](int32_t index) {
        set_lab_headgear(headgear->get_item_id(index));
    });
    headgear_choice_ = headgear->get_instance_id();

    column->add_child(std::make_unique<HSeparator>());
    const char* names[4] = {"Палитра", "Сглаживание", "Пикселизация", "Контур"};
    // The upper limits are percentages: after the division in apply_controls the four values reach
    // at most 1, 4, 2 and 1. The order is that of START_STYLE and of the arguments of
    // set_style_controls.
    const double uppers[4] = {100, 400, 200, 100};
    for (int i = 0; i < 4; ++i) {
        // The zeros are placeholders until build_controls ends with the start preset, which brings
        // the four to 50, 0, 120 and 100.
        HSlider* s = add_slider(*column, names[i], 0, uppers[i], 0, [this](double) { apply_controls(); });
        sliders_[size_t(i)] = s->get_instance_id();
    }
    // A second handle to the third slider, so that apply_grid_controls can lock pixelation alone
    // while native pixels are on.
    pixelation_slider_ = sliders_[2];
    // Measured in pixels in quarter steps and handed to the art without dividing by 100, unlike
    // the four sliders above.
    outline_width_slider_ =
        add_slider(*column, "Толщина контура", 0.25, 2.0, 1.0, [this](double) { apply_controls(); }, " px", 0.25)
            ->get_instance_id();
    if (use_colt) add_menu_button(*column, "Пистолет · размер и эффекты…", [this] { toggle_pistol_menu(); });

    add_label(*column, "Внутренний контур", 14);
    auto* parts = add_box(*column, false, 6, "Contours");
    // The three toggles are stored in the order in which apply_inner_contours passes them to
    // set_parts.
    contour_toggles_[0] = add_part_toggle(*parts, "Руки", "Контур предплечий и кистей на фоне формы")->get_instance_id();
    contour_toggles_[1] = add_part_toggle(*parts, "Ремень", "Верхний и нижний края ремня")->get_instance_id();
    contour_toggles_[2] = add_part_toggle(*parts, "Китель", "Воротник и нижний край кителя")->get_instance_id();

    add_menu_button(*column, "Стартовый пресет", [this] { apply_start_preset(); });
    auto* presets = add_box(*column, false, 6, "Presets");
    for (const std::pair<const char*, double>& preset :
         {std::pair<const char*, double>{"Как в Порту", 100.0}, std::pair<const char*, double>{"Без эффектов", 0.0}}) {
        const double value = preset.second;
        Button* b = presets->add_child(make_button(preset.first, [this, value] { set_preset(value); }));
        b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    }

    auto* footer = add_box(*content, false, 8, "Footer");
    auto* hint = add_label(*footer, touch_play() ? "Стик · Автоогонь" : "WASD · ЛКМ · ПКМ", 13);
    hint->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    footer->add_child(make_button(BACK, [this] { back_to_sandbox(); }));
    // The scroll area gets its height here; before this point there was nothing for
    // layout_controls to size.
    layout_controls();
}

void flanders_style_lab::build_grid_menu() {
    // The menu becomes a sibling of the main panel so that either can be hidden without the other.
    // Without a main panel no menu is made, and its getters go on returning null.
    Control* root = nullptr;
    if (PanelContainer* main = panel()) root = dynamic_cast<Control*>(main->get_parent());
    if (!root) return;
    PanelContainer* menu = make_panel(*root, "AssetPixelMenu");
    place_top_right(*menu, PANEL_WIDTH);
    auto* column = add_box(*menu, true, 10, "Column");
    add_label(*column, "Нативный пиксель ассетов");
    auto* check = column->add_child(std::make_unique<CheckBox>("Включить"));
    check->set_focus_mode(Control::FocusMode::NONE);
    check->toggled.connect(check, [this](bool) { apply_grid_controls(); });
    grid_enabled_ = check->get_instance_id();
    add_label(*column, "Плотность четырёх образцов");
    OptionButton* density = add_picker(*column, "Density");
    density->add_item("Мелкий · 1.00", 0);
    density->add_item("Как у бойца · 1.55", 1);
    density->add_item("Крупный · 2.00", 2);
    // The middle density is preselected before the handler is connected, so nothing is applied
    // yet. Ids 0 to 2 are the indexes into NativeSamples::SAMPLES and into the sample groups.
    density->select(1);
    density->item_selected.connect(density, [this](int32_t) { apply_grid_controls(); });
    grid_choice_ = density->get_instance_id();
    add_menu_button(*column, "К бойцу, мешкам и ящикам", [this] { return_to_comparison(); });
    add_menu_button(*column, "Назад к шейдерам", [this] { toggle_grid_menu(); });
    menu->hide();
    grid_panel_ = menu->get_instance_id();
}

void flanders_style_lab::build_pistol_menu() {
    // Uses the main panel's parent like the asset-pixel menu, so it must be built after the main
    // panel.
    Control* root = nullptr;
    if (PanelContainer* main = panel()) root = dynamic_cast<Control*>(main->get_parent());
    if (!root) return;
    PanelContainer* menu = make_panel(*root, "PistolMenu");
    place_top_right(*menu, PANEL_WIDTH);
    auto* content = add_box(*menu, true, 8, "Content");
    auto* header = add_box(*content, false, 8, "Header");
    add_label(*header, "Пистолет", 19)->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    header->add_child(make_button(BACK, [this] { toggle_pistol_menu(); }));
    auto* scroll = content->add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    pistol_scroll_ = scroll->get_instance_id();
    auto* column = add_box(*scroll, true, 8, "Column");
    column->set_h_size_flags(Control::SIZE_EXPAND_FILL);

    // The size acts on the art directly and does not pass through the pistol's effects: 250
    // becomes a scale of 2.5, and the slider moves in steps of 0.05.
    colt_scale_slider_ = add_slider(*column, "Общий размер", 100, 300, LAB_COLT_SCALE,
                                    [this](double v) {
                                        if (flanders_rifle_art* art = soldier()) art->set_colt_scale(v / 100.0);
                                    },
                                    "%", 5)
                             ->get_instance_id();
    const char* axes[3] = {"X · ширина", "Y · высота", "Z · длина ствола"};
    // The art takes the three proportions as one vector, so moving one slider sends all three:
    // 120, 100 and 80 become (1.2, 1.0, 0.8). It does nothing until all three sliders exist.
    auto apply_axes = [this] {
        const std::array<HSlider*, 3> a = pistol_axes();
        if (!a[0] || !a[1] || !a[2]) return;
        if (flanders_rifle_art* art = soldier())
            art->set_colt_axis_scale(
                Vector3(float(a[0]->get_value()), float(a[1]->get_value()), float(a[2]->get_value())) / 100.0f);
    };
    for (int i = 0; i < 3; ++i)
        pistol_axes_[size_t(i)] =
            add_slider(*column, axes[i], 50, 200, 100, [apply_axes](double) { apply_axes(); }, "%", 5)->get_instance_id();
    // The sliders are reset silently, the readouts are rewritten by hand, and the art receives one
    // call instead of three with half-reset proportions.
    add_menu_button(*column, "Сбросить пропорции", [this] {
        for (HSlider* s : pistol_axes())
            if (s) s->set_value_no_signal(100);
        for (HSlider* s : pistol_axes())
            if (Label* r = readout_of(s)) r->set_text(readout_text(100, "%", 5));
        if (flanders_rifle_art* art = soldier()) art->set_colt_axis_scale({1, 1, 1});
    });
    column->add_child(std::make_unique<HSeparator>());
    auto* independent = column->add_child(std::make_unique<CheckBox>("Отдельные эффекты"));
    independent->set_focus_mode(Control::FocusMode::NONE);
    independent->set_tooltip_text("Выключено — эффекты персонажа. Включено — собственные параметры пистолета.");
    independent->toggled.connect(independent, [this](bool) { apply_pistol_controls(); });
    pistol_independent_ = independent->get_instance_id();
    add_menu_button(*column, "Без эффектов · только размер", [this] { clear_pistol_effects(); });
    const char* names[4] = {"Палитра пистолета", "Сглаживание пистолета", "Пикселизация пистолета", "Контур пистолета"};
    const double uppers[4] = {100, 400, 200, 100};
    for (int i = 0; i < 4; ++i)
        pistol_sliders_[size_t(i)] =
            add_slider(*column, names[i], 0, uppers[i], START_STYLE[size_t(i)], [this](double) { apply_pistol_controls(); })
                ->get_instance_id();
    pistol_outline_width_ = add_slider(*column, "Толщина контура", 0.25, 2.0, 1.0,
                                       [this](double) { apply_pistol_controls(); }, " px", 0.25)
                                ->get_instance_id();
    menu->hide();
    pistol_panel_ = menu->get_instance_id();
    // Repeated because the pistol's scroll area did not exist when the main panel was laid out.
    layout_controls();
}

// ---- Layout -------------------------------------------------------------------------------------

void flanders_style_lab::layout_controls() {
    // The touch layer calls this in every mode built on the lab, with or without the panels.
    const float height = view_size().y;
    const bool touch = touch_play();
    if (ScrollContainer* scroll = main_scroll())
        scroll->set_custom_minimum_size({0.0f, std::clamp(height - (touch ? 140.0f : 100.0f), 100.0f, 620.0f)});
    if (ScrollContainer* scroll = pistol_scroll())
        scroll->set_custom_minimum_size({0.0f, std::clamp(height - (touch ? 148.0f : 110.0f), 100.0f, 600.0f)});
}

void flanders_style_lab::place_top_right(Control& control, float width) {
    // The margin is chosen by the last rule that applies: 12, or 62 on touch; then 108 on the web;
    // then, if the touch layer has a toolbar row, that row's width plus 26, which keeps the
    // control clear of it.
    float margin = touch_play() ? 62.0f : 12.0f;
    const shell::MobileControls* m = mobile();
    if (shell::PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr).os == OsKind::WEB) margin = 108.0f;
    if (const shell::PlatformButtons* toolbar = m ? m->get_toolbar() : nullptr)
        if (const BoxContainer* row = toolbar->row()) margin = row->get_combined_minimum_size().x + 26.0f;
    // A control whose content needs more than the requested width gets that width instead, so it
    // starts further left and does not run over the margin.
    const float extent = std::max(width, control.get_combined_minimum_size().x);
    // Both sides hang on the right edge, so the horizontal offsets are negative. With margin 12
    // and width 330 they are −342 and −12: in a view 1280 wide the control spans 938 to 1268.
    control.set_anchor(SIDE_LEFT, 1.0f);
    control.set_anchor(SIDE_RIGHT, 1.0f);
    control.set_anchor(SIDE_TOP, 0.0f);
    control.set_anchor(SIDE_BOTTOM, 0.0f);
    control.set_offset(SIDE_LEFT, -margin - extent);
    control.set_offset(SIDE_RIGHT, -margin);
    control.set_offset(SIDE_TOP, 12.0f);
    control.set_offset(SIDE_BOTTOM, 42.0f);
    // If the content later needs more room, the control grows to the left and its right edge stays
    // at the margin.
    control.set_h_grow_direction(Control::GrowDirection::BEGIN);
}

// ---- What the controls do -----------------------------------------------------------------------

void flanders_style_lab::apply_controls() {
    // Every change of style ends here: the whole state is read from the controls and sent at once,
    // so a handler can call it without saying what changed. If the art or one of the five sliders
    // is missing nothing is applied, the pistol's values included.
    flanders_rifle_art* art = soldier();
    const std::array<HSlider*, 4> s = sliders();
    HSlider* width = outline_width_slider();
    if (!art || !s[0] || !s[1] || !s[2] || !s[3] || !width) return;
    const CheckBox* grid = grid_enabled();
    const OptionButton* density = grid_choice();
    const bool native = grid && grid->is_pressed();
    // A step of 0 goes to the art while native pixels are off.
    double step = 0.0;
    if (native && density) {
        // The clamp keeps the index inside the table even when nothing is selected and the id is
        // negative: −1 is treated as density 0.
        const int64_t d = std::clamp<int64_t>(density->get_selected_id(), 0, int64_t(NativeSamples::SAMPLES.size()) - 1);
        step = NativeSamples::SAMPLES[size_t(d)].step;
    }
    art->set_native_pixel_step(step);
    // Native pixels replace the pixelation effect, so it is sent as 0 while the slider keeps its
    // number and returns when the mode goes off. The start style arrives as 0.5, 0.0, 1.2, 1.0 and
    // a width of 1.0.
    art->set_style_controls(s[0]->get_value() / 100.0, s[1]->get_value() / 100.0,
                            native ? 0.0 : s[2]->get_value() / 100.0, s[3]->get_value() / 100.0, width->get_value());
    if (arm_outline_ && arm_outline_->active) {
        arm_outline_->resize_mask();
        // Inner contours draw through the pixel material even with pixelation and outline off.
        if (art->pixel_material && !art->is_baked()) art->set_material(art->pixel_material);
    }
    apply_pistol_controls();
}

void flanders_style_lab::apply_start_preset() {
    // Restores the pose rate, facings, style, outline width, common pistol size and inner
    // contours. The native-pixel switch, the pistol's proportions and its separate effects keep
    // their current state.
    flanders_rifle_art* art = soldier();
    if (!art) return;
    // These hold when there is no store. Otherwise the values come from the scope named by the art
    // itself, so the art must be in place before the preset is applied.
    int64_t rate = 16, steps = 16;
    if (const shell::Settings* store = lab_settings()) {
        rate = store->value(shell::Settings::ANIMATION_FPS, art->animation_settings_scope).as_int(16);
        steps = store->value(shell::Settings::FACING_STEPS, art->animation_settings_scope).as_int(16);
    }
    // The inverse of the picker's own mapping: a rate of −1 selects id 0, 0 selects id 1 and 24
    // selects id 24.
    if (OptionButton* rates = animation_choice()) (void)rates->select_id(rate <= 0 ? rate + 1 : rate);
    art->set_animation_fps(rate);
    if (OptionButton* facings = facing_choice()) (void)facings->select_id(steps);
    art->set_facing_steps(steps);
    // Sets a slider and its text without running its action. The unit is deduced from the step,
    // which works because only the outline widths use a step below 1. The text is read back from
    // the slider, so it shows the value actually kept.
    auto take = [this](HSlider* slider, double value) {
        if (!slider) return;
        slider->set_value_no_signal(value);
        if (Label* r = readout_of(slider)) r->set_text(readout_text(slider->get_value(), slider->get_step() < 1 ? " px" : "%", slider->get_step()));
    };
    const std::array<HSlider*, 4> s = sliders();
    for (size_t i = 0; i < 4; ++i) take(s[i], START_STYLE[i]);
    take(outline_width_slider(), 1.0);
    // The size slider was set silently, so the art has to be told separately; 250 becomes 2.5. A
    // lab without the pistol menu leaves the art's scale alone.
    if (pistol_panel()) {
        take(colt_scale_slider(), LAB_COLT_SCALE);
        art->set_colt_scale(LAB_COLT_SCALE / 100.0);
    }
    // Pressed silently, so the contours are applied once below instead of once for each toggle.
    for (BaseButton* t : contour_toggles())
        if (t) t->set_pressed_no_signal(true);
    apply_inner_contours();
    apply_controls();
}

void flanders_style_lab::set_preset(double value) {
    // All four sliders get the same number whatever their range: 100 is full palette and outline
    // but only a quarter of the smoothing range. The outline width always goes back to 1 px.
    for (HSlider* s : sliders())
        if (s) {
            s->set_value_no_signal(value);
            if (Label* r = readout_of(s)) r->set_text(readout_text(s->get_value(), "%", 1));
        }
    if (HSlider* w = outline_width_slider()) {
        w->set_value_no_signal(1.0);
        if (Label* r = readout_of(w)) r->set_text(readout_text(1.0, " px", 0.25));
    }
    // Only the preset without effects touches the inner contours and switches them off; with 100
    // they stay as the user left them.
    if (value == 0.0)
        for (BaseButton* t : contour_toggles())
            if (t) t->set_pressed_no_signal(false);
    apply_inner_contours();
    apply_controls();
}

void flanders_style_lab::apply_inner_contours() {
    // A missing toggle counts as off. The material is not refreshed here, which is why the callers
    // follow this with apply_controls.
    if (!arm_outline_) return;
    const std::array<BaseButton*, 3> t = contour_toggles();
    auto on = [](const BaseButton* b) { return b && b->is_pressed(); };
    arm_outline_->set_parts(on(t[0]), on(t[1]), on(t[2]));
}

void flanders_style_lab::toggle_panel() {
    // With a menu open, this closes everything and leaves the reopen button. Otherwise the main
    // panel and that button swap. Collapsing from a menu and calling again therefore opens the
    // main panel, not the menu.
    PanelContainer* main = panel();
    if (!main) return;
    Button* open = reopen();
    PanelContainer* pistol = pistol_panel();
    PanelContainer* grid = grid_panel();
    auto collapse_all = [&] {
        if (pistol) pistol->hide();
        if (grid) grid->hide();
        main->hide();
        if (open) open->show();
    };
    if (pistol && pistol->is_visible()) {
        collapse_all();
    } else if (grid && grid->is_visible()) {
        collapse_all();
    } else {
        main->set_visible(!main->is_visible());
        // Reads the panel's state after the change above, so the button always ends up opposite to
        // it.
        if (open) open->set_visible(!main->is_visible());
    }
}

void flanders_style_lab::apply_grid_controls() {
    const CheckBox* check = grid_enabled();
    const OptionButton* density = grid_choice();
    const bool on = check && check->is_pressed();
    const int64_t chosen = density ? density->get_selected_id() : 1;
    // The live objects and the samples stand in the same places, so one set is hidden whenever the
    // other shows.
    for (Node2D* object : compared_objects())
        if (object) object->set_visible(!on);
    const std::vector<Node2D*> groups = native_groups();
    // The group's position in the list is compared with the item id, so exactly the chosen density
    // can appear; with the switch off all groups are hidden.
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]) groups[i]->set_visible(on && int64_t(i) == chosen);
    // Locked because apply_controls sends 0 for pixelation in this mode, and moving the slider
    // would have no visible effect.
    if (HSlider* pixelation = live<HSlider>(pixelation_slider_)) pixelation->set_editable(!on);
    apply_controls();
}

void flanders_style_lab::toggle_grid_menu() {
    PanelContainer* grid = grid_panel();
    if (!grid) return;
    // The menus and the main panel share one corner, so only one may show. Closing this menu
    // always leads back to the main panel, so the reopen button is hidden either way.
    if (PanelContainer* pistol = pistol_panel()) pistol->hide();
    grid->set_visible(!grid->is_visible());
    if (PanelContainer* main = panel()) main->set_visible(!grid->is_visible());
    if (Button* open = reopen()) open->hide();
}

void flanders_style_lab::return_to_comparison() {
    Runner* fighter = runner();
    const Node2D* group = comparison();
    if (!fighter || !group) return;
    // Undoes the offset of build_comparison: a group at (55, 260) sends the fighter back to (100,
    // 200).
    fighter->set_position(group->get_position() + Vector2(COMPARISON_OFFSET.x, -COMPARISON_OFFSET.y));
    // The old speed is dropped so the fighter does not slide on from the new place, and the camera
    // jumps with him instead of travelling across the field.
    fighter->set_velocity({});
    if (combat::DepotCamera* cam = camera()) cam->snap_to_runner();
}

void flanders_style_lab::set_panel_editable(const std::array<HSlider*, 4>& group, bool editable) {
    for (HSlider* s : group)
        if (s) s->set_editable(editable);
}

void flanders_style_lab::apply_pistol_controls() {
    // apply_controls calls this in every case, so a lab without the pistol menu has to leave here.
    if (!pistol_panel()) return;
    const CheckBox* check = pistol_independent();
    const bool independent = check && check->is_pressed();
    const std::array<HSlider*, 4> s = pistol_sliders();
    // With separate effects off the sliders are locked but keep their numbers, ready for the next
    // time the switch goes on.
    set_panel_editable(s, independent);
    HSlider* width = pistol_outline_width();
    if (width) width->set_editable(independent);
    if (!pistol_style_) return;
    pistol_style_->set_enabled(independent);
    if (s[0] && s[1] && s[2] && s[3] && width)
        pistol_style_->set_style(s[0]->get_value() / 100.0, s[1]->get_value() / 100.0, s[2]->get_value() / 100.0,
                                 s[3]->get_value() / 100.0, width->get_value());
}

void flanders_style_lab::toggle_pistol_menu() {
    PanelContainer* pistol = pistol_panel();
    if (!pistol) return;
    // Mirrors toggle_grid_menu: the main panel is shown exactly when this menu is not, and the
    // other menu and the reopen button are hidden.
    pistol->set_visible(!pistol->is_visible());
    if (PanelContainer* main = panel()) main->set_visible(!pistol->is_visible());
    if (PanelContainer* grid = grid_panel()) grid->hide();
    if (Button* open = reopen()) open->hide();
}

void flanders_style_lab::clear_pistol_effects() {
    // Zeroes the four effects but not the outline width or the pistol's size.
    for (HSlider* s : pistol_sliders())
        if (s) {
            s->set_value_no_signal(0.0);
            if (Label* r = readout_of(s)) r->set_text(readout_text(0.0, "%", 1));
        }
    // The separate effects must be on for the zeros to count; switched off, the pistol would take
    // the character's effects again. Both changes are silent and applied together below.
    if (CheckBox* check = pistol_independent()) check->set_pressed_no_signal(true);
    apply_pistol_controls();
}

void flanders_style_lab::apply_lab_weapon() {
    // Only this kind of art can change weapons here; with another art, or with nothing selected,
    // the fighter keeps what he holds.
    auto* art = dynamic_cast<models::zombie_player_art*>(soldier());
    const OptionButton* weapons = lab_weapon_choice();
    Runner* fighter = runner();
    if (!art || !weapons || !fighter || weapons->get_selected() < 0) return;
    const int64_t weapon = weapons->get_selected_id();
    // Must come before the id is used as an index into Gear::IDS below.
    if (!Gear::is_weapon(weapon)) return;
    art->weapon_stage = -1;
    art->equip(weapon);
    fighter->hooks.weapon_shot_report = nullptr;
    if (weapon == Gear::id(Gear::COLT)) {
        fighter->weapon.report = COLT_REPORT;
    } else {
        char path[96];
        // The weapon's id fills the %s of the path, so each weapon of the list other than the Colt
        // needs a sound file named after its id. The id is copied into a std::string because %s
        // needs a terminated string.
        std::snprintf(path, sizeof path, FP_REPORT_FORMAT, std::string(Gear::IDS[size_t(weapon)]).c_str());
        fighter->weapon.report = path;
    }
}

void flanders_style_lab::set_lab_headgear(int64_t headgear) {
    flanders_rifle_art* art = soldier();
    if (!art) return;
    art->set_headgear(headgear);
    if (OptionButton* picker = headgear_choice()) {
        // The helmet's title depends on the character's model, so it is renamed here, and
        // switch_character calls this for the new art too. A negative index means the picker has
        // no such item.
        const int32_t helmet = picker->get_item_index(int64_t(shell::Settings::HELMET));
        if (helmet >= 0)
            picker->set_item_text(helmet, std::string(models::ModelCatalog::headgear_title(
                                              art->character_model, int64_t(shell::Settings::HELMET))));
    }
}

void flanders_style_lab::bind_render_extras() {
    // Both objects are made for the art that soldier() returns now, so set_soldier must come
    // first. They start without the panel's settings, and the caller has to apply the contours and
    // controls again.
    flanders_rifle_art* art = soldier();
    arm_outline_ = std::make_unique<ArmOutline>(art);
    pistol_style_ = use_colt ? std::make_unique<WeaponStyle>(art) : nullptr;
}

void flanders_style_lab::switch_character(int index) {
    OptionButton* bodies = character_choice();
    flanders_rifle_art* old = soldier();
    Runner* fighter = runner();
    if (!bodies || !old || !fighter || index < 0 || index >= bodies->get_item_count()) return;
    const auto model = models::ModelCatalog::Model(bodies->get_item_id(index));
    // Choosing the current model again changes nothing, so the art is not rebuilt needlessly.
    if (old->character_model == model) return;

    // Whatever must survive the swap is read before the old art is taken down: heading, pose rate,
    // facings, walk phase and the pistol's proportions.
    const double yaw = old->wanted_yaw;
    const int64_t rate = old->animation_fps;
    const int64_t steps = old->facing_steps;
    const double gait = old->gait_time;
    const Vector3 axes = old->colt_axis_scale;
    // The pistol's effects are released while the art they were made for is still on the fighter;
    // bind_render_extras makes new ones later.
    if (pistol_style_) pistol_style_->dispose();
    // The old art leaves the fighter now, so its farewell cannot undo the new art's set-up, and is
    // freed at the end of the frame.
    old->set_process(false);
    old->set_physics_process(false);
    old->hide();
    (void)old->reparent(this);
    old->queue_free();

    std::unique_ptr<flanders_rifle_art> made = make_soldier_art();
    // The model, settings and sidearm flag are set before the art joins the fighter and is
    // configured, so its set-up already works with them. The scene's own store is passed on only
    // if the art brought none.
    made->character_model = model;
    if (settings && !made->settings) made->settings = settings;
    made->sidearm = use_colt;
    if (lab_colt_interval > 0.0) fighter->weapon.sidearm_interval = float(lab_colt_interval);
    flanders_rifle_art* art = fighter->add_child(std::move(made));
    // From here soldier() returns the new art. The headgear, weapon and control calls below all go
    // through it and would otherwise change the old one.
    set_soldier(art);
    art->configure(fighter, true);
    // The picker's choice is used, not the stored setting, so headgear tried in the lab survives
    // the change of model.
    if (OptionButton* headgear = headgear_choice()) set_lab_headgear(headgear->get_selected_id());
    // With the walk phase and heading carried over, the new body goes on from the old one's step.
    art->gait_time = gait;
    art->wanted_yaw = yaw;
    // Turned at once, so the first picture does not show the new body facing a default direction.
    if (art->actor) art->actor->set_rotation({0.0f, float(art->visual_yaw()), 0.0f});
    art->set_facing_steps(steps);
    art->set_animation_fps(rate);
    bind_render_extras();
    // The entry is keyed by the fighter, so this replaces the old art's id, which would soon name
    // a freed object.
    if (combat::BattleOcclusion* o = occlusion()) o->alternate_sources[fighter->get_instance_id()] = art->get_instance_id();
    // The hook holds the art's id instead of a pointer: once the art is freed it answers that the
    // weapon is not ready.
    fighter->hooks.weapon_ready_to_fire = [id = art->get_instance_id()] {
        auto* a = ObjectDB::get_as<flanders_rifle_art>(id);
        return a && a->ready_to_fire();
    };
    if (use_colt) {
        // A new art knows nothing of the menu, so size, proportions and the chosen weapon are
        // given to it again.
        if (HSlider* size = colt_scale_slider()) art->set_colt_scale(size->get_value() / 100.0);
        art->set_colt_axis_scale(axes);
        apply_lab_weapon();
    }
    // The outline made by bind_render_extras has no parts yet; they are set before apply_controls,
    // which checks whether it is active.
    apply_inner_contours();
    apply_controls();
    // Comes last, so that an override of it meets an art with its weapon, headgear and style
    // already in place.
    set_soldier_ready(*art);
}

}  // namespace qrv::zombies
