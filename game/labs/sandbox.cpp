/*
 * Builds a page of buttons that lead to other scenes, and scales the view to suit the window while
 * the page is in the tree. make_scene assembles the named nodes and binds the buttons; _ready
 * later finds those nodes by name, records the view's scaling and calls apply_layout, which runs
 * again when the view's size changes. layout_for does the arithmetic on plain values and needs no
 * tree. _exit_tree puts the recorded scaling back, so the recording must come before the first
 * layout. classic_animations decides which panel shows and where back() leads, and has to be set
 * before _ready.
 */
#include "game/labs/sandbox.h"

#include <algorithm>

#include "engine/platform/web_page_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "game/shell/coop.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/screens/touch_gui.h"

namespace qrv::labs {

namespace {

// Releases and key repeats are refused first, so holding Escape down counts once. The raw key test
// backs up the ui_cancel action and still works when that action is not bound to Escape.
bool is_cancel(const InputEvent& event) {
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

// One lab's button: its caption and a line on what the lab does.
Button* add_tool(Control& panel, std::string caption, std::string hint, std::string name) {
    auto* b = panel.add_child(std::make_unique<Button>(std::move(caption)));
    b->set_name(std::move(name));
    // The zero sets no minimum width: the button gets its width from the panel through the expand
    // flag below.
    b->set_custom_minimum_size({0, 52});
    b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    b->set_tooltip_text(std::move(hint));
    b->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    return b;
}

}  // namespace

sandbox::sandbox() : Control("Sandbox") {
    // The background first, so that it lies under the fixed nodes the scene adds.
    shell::ProjectTheme::dress_page(*this);
}

sandbox::~sandbox() = default;

sandbox::Layout sandbox::layout_for(Vector2i window, ContentScale::Platform platform, bool force_touch,
                                    double css_inner_width) {
    // A forced touch page follows the phone rule, whatever the platform; the browser's own ratio
    // applies only without it.
    const ContentScale::Platform rule = force_touch ? ContentScale::Platform::ANDROID : platform;
    const ContentScale::Result r = ContentScale::compute(window, rule, css_inner_width);
    Layout l;
    l.scale = r.scale;
    l.logical_size = r.logical_size;
    // Judged by the logical width, not by the window's device pixels. A logical width of 390 gives
    // fonts 24 and 20 and a column of 358; a width of 1280 gives fonts 30 and 22 and a column of
    // 560.
    const bool narrow = r.logical_size.x < 600;
    l.title_font = narrow ? 24 : 30;
    l.button_font = narrow ? 20 : 22;
    // The 32 is the 16-pixel margin of make_scene on both sides, so the two numbers must change
    // together. The inner max keeps the result from going negative below a width of 32, and the
    // cap of 560 is reached from a width of 592 up.
    l.sections_width = float(std::min(560, std::max(0, r.logical_size.x - 32)));
    return l;
}

// The names MainTools, ClassicTools, Title, Back and Sections are the keys by which _ready looks
// the nodes up. A renamed node would not be found and would silently drop out of the layout, since
// the lookups tolerate null.
std::unique_ptr<sandbox> sandbox::make_scene(bool classic) {
    auto page = std::make_unique<sandbox>();
    page->classic_animations = classic;
    // The button handlers keep this raw pointer. It stays right after the return, because handing
    // over the unique_ptr does not move the page itself.
    sandbox* p = page.get();

    auto* scroll = page->add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // With no sideways scrolling the column has to fit the page, which is what sections_width is
    // computed for.
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    auto* center = scroll->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_h_size_flags(SIZE_EXPAND_FILL);
    center->set_v_size_flags(SIZE_EXPAND_FILL);
    // 16 pixels either side: the column's width leaves exactly that.
    auto* margin = center->add_child(std::make_unique<MarginContainer>("Margin"));
    margin->set_margin_all(16);
    auto* column = margin->add_child(std::make_unique<BoxContainer>(true, "Sections"));
    column->add_theme_constant_override("separation", 14);

    auto* title = column->add_child(std::make_unique<Label>("Редактор/Песочница"));
    title->set_name("Title");
    title->set_theme_type_variation("TitleLabel");
    title->set_autowrap_mode(AutowrapMode::WORD);
    auto* note = column->add_child(std::make_unique<Label>("Лаборатории разработчика: анимации, точки крепления "
                                                           "оружия, шейдеры и замеры отрисовки."));
    note->set_name("Note");
    note->set_theme_type_variation("MutedLabel");
    note->set_autowrap_mode(AutowrapMode::WORD);
    column->add_child(std::make_unique<HSeparator>());

    // Both panels are built whatever `classic` says; _ready shows one and hides the other.
    auto* main_tools = column->add_child(std::make_unique<BoxContainer>(true, "MainTools"));
    main_tools->add_theme_constant_override("separation", 10);
    add_tool(*main_tools, "Шейдерная лаборатория", "Поле Фландрии: освещение и пикселизация бойца", "Shaders")
        ->pressed.connect(p, [p] { p->open_shaders(); });
    add_tool(*main_tools, "Оружие и точки крепления", "Хват, вторая рука, дульный срез и выброс гильзы",
             "Weapons")
        ->pressed.connect(p, [p] { p->open_weapons(); });
    add_tool(*main_tools, "Бенчмарк солдат", "Скорость отрисовки бойцов", "Benchmark")
        ->pressed.connect(p, [p] { p->open_benchmark(); });
    add_tool(*main_tools, "Классические 2D-анимации", "Редактор клипов и анимационный маршрут", "Classics")
        ->pressed.connect(p, [p] { p->open_classics(); });

    auto* classic_tools = column->add_child(std::make_unique<BoxContainer>(true, "ClassicTools"));
    classic_tools->add_theme_constant_override("separation", 10);
    add_tool(*classic_tools, "Анимационная лаборатория", "Клипы скелета: ключи, просмотр, оружие", "Animations")
        ->pressed.connect(p, [p] { p->open_animations(); });
    add_tool(*classic_tools, "Анимационный маршрут", "Боец проходит все классы и действия", "AnimationTrail")
        ->pressed.connect(p, [p] { p->open_animation_trail(); });

    column->add_child(std::make_unique<HSeparator>());
    auto* back = column->add_child(std::make_unique<Button>("В меню"));
    back->set_name("Back");
    back->set_custom_minimum_size({180, 44});
    back->set_h_size_flags(SIZE_SHRINK_BEGIN);
    back->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    // One handler serves both variants, since back() reads the flag at the moment of the click.
    back->pressed.connect(p, [p] { p->back(); });
    return page;
}

// Systems other than Android and the web take the desktop rule. Outside a tree the device is asked
// for with a null game.
ContentScale::Platform sandbox::platform() const {
    const SceneTree* tree = get_tree();
    const OsKind os = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr).os;
    if (os == OsKind::ANDROID) return ContentScale::Platform::ANDROID;
    if (os == OsKind::WEB) return ContentScale::Platform::WEB;
    return ContentScale::Platform::DESKTOP;
}

// The guard keeps a second call from recording the page's own scaling as the one to restore, and
// from connecting to the view twice.
void sandbox::_ready() {
    if (started_) return;
    started_ = true;
    set_mouse_filter(MouseFilter::IGNORE);
    main_tools_ = dynamic_cast<Control*>(find_child("MainTools"));
    classic_tools_ = dynamic_cast<Control*>(find_child("ClassicTools"));
    title_ = dynamic_cast<Label*>(find_child("Title"));
    back_ = dynamic_cast<Button*>(find_child("Back"));
    sections_ = dynamic_cast<Control*>(find_child("Sections"));

    Viewport* view = get_viewport();
    // Without a viewport nothing is recorded: saved_ stays false and _exit_tree then leaves the
    // scaling alone.
    if (view) {
        saved_override_ = view->get_size_2d_override();
        saved_stretch_ = view->is_size_2d_override_stretch_enabled();
        saved_ = true;
    }
    if (main_tools_) main_tools_->set_visible(!classic_animations);
    if (classic_tools_) classic_tools_->set_visible(classic_animations);
    if (classic_animations) {
        if (title_) title_->set_text(std::string(CLASSIC_TITLE));
        if (back_) back_->set_text(std::string(CLASSIC_BACK));
    }
    if (force_touch || shell::PlatformButtons::wants_touch(*this)) shell::TouchGui::prepare_branch(*this, view);
    apply_layout();
    // Connected after the first layout, and the connection is kept so that _exit_tree can cut it
    // before it changes the view.
    if (view) view_resized_ = view->size_changed.connect(this, [this] { apply_layout(); });
    // The first tool has the keyboard focus, so the page works without a pointer.
    Control* first = classic_animations ? classic_tools_ : main_tools_;
    if (first && first->get_child_count() > 0)
        if (auto* b = dynamic_cast<Button*>(first->get_child(0))) b->grab_focus();
}

// The figures in layout_ and the scaling given to the view come from the same window size, rule
// and browser width. Changing the inputs of one call alone would size the column for a logical
// width the view does not have.
void sandbox::apply_layout() {
    Viewport* view = get_viewport();
    if (!view) return;
    // Zero stands for an unknown inner width, and stays so off the web or without a page bridge.
    double css_width = 0.0;
    const ContentScale::Platform p = platform();
    if (p == ContentScale::Platform::WEB) {
        const SceneTree* tree = get_tree();
        const auto& device = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr);
        if (device.web) css_width = device.web->inner_width();
    }
    layout_ = layout_for(view->get_size(), p, force_touch, css_width);
    // The phone rule of a forced touch page is applied as the Android platform's.
    ContentScale::apply(*view, view->get_size(), force_touch ? ContentScale::Platform::ANDROID : p, css_width);
    if (sections_) sections_->set_custom_minimum_size({layout_.sections_width, 0});
    if (title_) title_->add_theme_font_size_override("font_size", layout_.title_font);
    // The hidden panel gets its fonts too; a panel that was not found is skipped.
    for (Control* panel : {main_tools_, classic_tools_}) {
        if (!panel) continue;
        for (int i = 0; i < panel->get_child_count(); ++i)
            if (auto* c = dynamic_cast<Control*>(panel->get_child(i)))
                c->add_theme_font_size_override("font_size", layout_.button_font);
    }
}

void sandbox::_exit_tree() {
    Viewport* view = get_viewport();
    // saved_ is cleared at the end, so a second exit does not restore the scaling again.
    if (!view || !saved_) return;
    // Not laid out again by the view's change back: the next screen starts from the old scaling.
    view->size_changed.disconnect(view_resized_);
    view->set_size_2d_override_stretch(saved_stretch_);
    view->set_size_2d_override(saved_override_);
    saved_ = false;
}

// The event is marked as handled so that the same key press is not acted on again elsewhere.
void sandbox::_unhandled_input(InputEvent& event) {
    if (!is_cancel(event)) return;
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    back();
}

void sandbox::change_to(std::string_view scene_id) {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(scene_id);
}

// When a Coop is found it takes over the switch, and the plain scene change is skipped.
void sandbox::open_shaders() {
    // Inside the pixel-camera frame of the same name, at the end of the frame.
    if (shell::Coop* coop = shell::Coop::of(this)) {
        coop->open_gameplay(SHADING_LAB);
        return;
    }
    change_to(SHADING_LAB);
}

void sandbox::open_weapons() {
    change_to(WEAPON_LAB);
}

void sandbox::open_benchmark() {
    change_to(BENCHMARK);
}

void sandbox::open_classics() {
    change_to(CLASSICS);
}

void sandbox::open_animations() {
    change_to(ANIMATION_LAB);
}

void sandbox::open_animation_trail() {
    change_to(ANIMATION_TRAIL);
}

// The classic page goes up one level to the section page; the section page goes to the menu.
void sandbox::back() {
    change_to(classic_animations ? SCENE_ID : MENU);
}

}  // namespace qrv::labs
