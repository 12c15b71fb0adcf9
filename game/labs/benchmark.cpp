/*
 * Runs an on-screen benchmark that fills an arena with animated soldiers and measures how long
 * frames take. Each tick of _process turns the clock into a time step for frame(), which first
 * adds missing actors one per call, then moves a run through setup, warm-up and measurement.
 * finish_case turns the collected samples into a record, saves the results and either starts the
 * next case or ends the run and opens the report. The holder nodes and the actors sit in two
 * parallel lists that must grow and shrink together. A run needs its case list filled before
 * begin_run, and the frame cap, pacing and vertical sync changed on entry are put back when the
 * screen leaves the tree.
 */
#include "game/labs/benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/render/node2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/frame_control.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "game/labs/benchmark_actor.h"
#include "game/shell/coop.h"
#include "game/shell/release_info.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/screens/touch_gui.h"
#include "game/shell/settings.h"

namespace qrv::labs {

using models::ModelCatalog;

namespace {

template <class... A>
std::string format(const char* fmt, A... args) {
    // Text longer than 511 bytes is cut to fit. snprintf returns the length it wanted to write, so
    // the min below keeps the copy inside the buffer.
    char text[512];
    const int n = std::snprintf(text, sizeof text, fmt, args...);
    if (n < 0) return {};
    return std::string(text, size_t(std::min(n, int(sizeof text) - 1)));
}

bool is_cancel(const InputEvent& event) {
    // Repeats from a held key and releases are ignored, so one long press cannot close the results
    // and then leave the screen as well.
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    // Escape is also checked directly, so it works even when the ui_cancel action is not bound to
    // it.
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

Label* add_label(Control& parent, std::string text, int size, std::string name = {}) {
    // The parent takes ownership; the returned pointer is only borrowed and lives no longer than
    // the label does.
    auto* l = parent.add_child(std::make_unique<Label>(std::move(text)));
    if (!name.empty()) l->set_name(std::move(name));
    l->add_theme_font_size_override("font_size", size);
    return l;
}

Button* add_button(Control& parent, std::string caption, std::string name, float height) {
    auto* b = parent.add_child(std::make_unique<Button>(std::move(caption)));
    b->set_name(std::move(name));
    // A minimum width of 0 with the expand flag lets the container share out the width, so only
    // the height is fixed here.
    b->set_custom_minimum_size({0, height});
    b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    return b;
}

// A number with `digits` decimals; a dash where the field is missing or of another kind.
std::string cell(const std::optional<double>& v, int digits) {
    return v ? format("%.*f", digits, *v) : std::string("—");
}

std::string text_or_dash(const std::optional<std::string>& v) { return v ? *v : std::string("—"); }

}  // namespace

Benchmark::Benchmark() : Control("Benchmark") { shell::ProjectTheme::dress_page(*this); }

Benchmark::~Benchmark() = default;

// An injected clock wins over the built-in steady one, which lets a caller drive the timing. The
// result is in microseconds.
uint64_t Benchmark::now() const { return (clock ? clock : &steady_)->now_usec(); }

// Gives null outside a tree, without a game or without the service, so callers test the result
// before using it.
FrameControl* Benchmark::frames() const {
    const SceneTree* tree = get_tree();
    return tree && tree->game() ? tree->game()->service<FrameControl>() : nullptr;
}

SystemBridge* Benchmark::system() const {
    const SceneTree* tree = get_tree();
    if (!tree || !tree->game()) return nullptr;
    const auto* release = tree->game()->service<shell::ReleaseInfo>();
    return release ? release->platform().system.get() : nullptr;
}

// Loading at start and saving after a case both go through here, so an overridden folder applies
// to both.
std::filesystem::path Benchmark::folder() const {
    return results_folder.empty() ? benchmark_files::default_folder() : results_folder;
}

bool Benchmark::touch_mode() const { return force_touch || shell::PlatformButtons::wants_touch(*this); }

const std::string& Benchmark::status() const { return status_; }
const std::string& Benchmark::metrics() const { return metrics_; }
const std::string& Benchmark::export_status() const { return export_status_; }
bool Benchmark::results_shown() const { return results_panel_ && results_panel_->is_visible(); }

// A child that has this name but is not a button yields null.
Button* Benchmark::button(std::string_view name) const { return dynamic_cast<Button*>(find_child(name)); }

void Benchmark::set_status(std::string text) {
    // The text is kept even when the label does not exist yet, so status() answers at any time.
    status_ = std::move(text);
    if (status_label_) status_label_->set_text(status_);
}

// ---- Opening and closing ----

void Benchmark::_ready() {
    // A second pass would add the whole interface again and could store the already lifted frame
    // cap as the value to restore.
    if (started_) return;
    started_ = true;
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    if (FrameControl* f = frames()) {
        // The old values must be read before the two setters below. With the cap and pacing
        // lifted, the frame rate reflects the cost of the scene and not the loop's own limit.
        saved_cap_ = f->max_fps();
        saved_pacing_ = f->is_pacing();
        f->set_max_fps(0);
        f->set_pacing(false);
        const bool web = system() && system()->os_kind() == OsKind::WEB;
        // Vertical sync is left alone on the web and without a display. vsync_changed_ remembers
        // whether a mode was really saved, so the exit code does not write back a value that was
        // never read.
        if (f->has_display() && !web) {
            saved_vsync_ = f->vsync_mode();
            f->set_vsync_mode(0);
            vsync_changed_ = true;
        }
        // Arms the restore in _exit_tree, now that there are saved values to put back.
        restored_ = false;
    }
    // Both trees of widgets have to exist before layout() runs, and the results button must exist
    // before its caption gets the number of loaded records.
    build_ui();
    build_results();
    if (touch_mode()) shell::TouchGui::prepare_branch(*this, get_viewport());
    // Records from an earlier session stay viewable and exportable until a new run clears them.
    benchmark_files::Loaded loaded = benchmark_files::load_results(folder());
    records = std::move(loaded.records);
    device = std::move(loaded.device);
    if (results_button_) results_button_->set_text(format("Результаты · %d", int(records.size())));
    log_info("Soldier benchmark opened with %d stored results", int(records.size()));
    layout();
    if (Viewport* view = get_viewport()) resized_ = view->size_changed.connect(this, [this] { layout(); });
    // Taken last, so the time spent building the screen and reading files does not land in the
    // first frame's time step.
    last_tick = now();
    set_process(true);
}

void Benchmark::_exit_tree() {
    // The loop's cap, pacing and vertical sync come back however the screen goes.
    if (!restored_) {
        // Set before restoring, so leaving the tree again does not write the old values over
        // settings changed since.
        restored_ = true;
        if (FrameControl* f = frames()) {
            f->set_max_fps(saved_cap_);
            f->set_pacing(saved_pacing_);
            if (vsync_changed_) f->set_vsync_mode(saved_vsync_);
        }
    }
    if (Viewport* view = get_viewport()) view->size_changed.disconnect(resized_);
    Control::_exit_tree();
}

void Benchmark::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_APPLICATION_PAUSED || what == NOTIFICATION_APPLICATION_FOCUS_OUT ||
        what == NOTIFICATION_WM_WINDOW_FOCUS_OUT) {
        // Frames timed while the application is paused or out of focus would not compare with the
        // others, so the run ends. The idle check keeps the stop message from replacing the status
        // when nothing is running.
        if (run_mode != RunMode::IDLE) stop();
    }
}

void Benchmark::_unhandled_input(InputEvent& event) {
    if (!is_cancel(event)) return;
    // Marked as handled before acting, so the same key press is not also taken by another node.
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    // The first cancel closes the report if it is open; the next one leaves the screen.
    if (results_shown())
        hide_results();
    else
        back();
}

void Benchmark::back() {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(BACK_SCENE);
}

// ---- The screen ----

void Benchmark::build_ui() {
    const bool touch = touch_mode();
    // Touch screens get taller controls; the same two heights are used in build_results.
    const float h = touch ? 64.0f : 40.0f;

    arena_ = add_child(std::make_unique<Control>("Arena"));
    arena_->set_mouse_filter(MouseFilter::IGNORE);
    world_ = arena_->add_child(std::make_unique<Node2D>("World"));
    metrics_label_ = add_label(*arena_, "", 18, "Metrics");
    metrics_label_->set_autowrap_mode(AutowrapMode::WORD);
    metrics_label_->set_position({14, 14});
    status_label_ = add_label(*arena_, "", 15, "Status");
    status_label_->set_position({14, 107});

    auto* side = add_child(std::make_unique<PanelContainer>("Side"));
    side_ = side;
    auto* column = side->add_child(std::make_unique<BoxContainer>(true, "Column"));
    column->add_theme_constant_override("separation", 8);
    auto* header = column->add_child(std::make_unique<BoxContainer>(false, "Header"));
    auto* title = add_label(*header, "Бенчмарк солдат", 20, "Title");
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    title->set_text_overrun_behavior(TextOverrunBehavior::TRIM_ELLIPSIS);
    auto* back_button = header->add_child(std::make_unique<Button>("Назад"));
    back_button->set_name("Back");
    back_button->set_custom_minimum_size({0, h});
    back_button->pressed.connect(this, [this] { back(); });
    compare_ = add_button(*column, "Сравнить PS1-бойцов", "Compare", h);
    compare_->pressed.connect(this, [this] { start_comparison(); });

    scroll_ = column->add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll_->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    scroll_->set_follow_focus(true);
    scroll_->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* body = scroll_->add_child(std::make_unique<BoxContainer>(true, "Body"));
    body->set_h_size_flags(SIZE_EXPAND_FILL);
    body->add_theme_constant_override("separation", 8);
    count_label_ = add_label(*body, "", 20, "Count");
    slider_ = body->add_child(std::make_unique<Slider>(false, "CountSlider"));
    slider_->set_min(0);
    slider_->set_max(LIMIT);
    slider_->set_step(1);
    slider_->set_custom_minimum_size({0, 38});
    slider_->set_scrollable(false);
    slider_->add_to_group("mobile_touch_slider");
    // Moving the slider goes through change_count, which ends a run. set_count writes the slider
    // back without a signal, so the two do not call each other in a loop.
    slider_->value_changed.connect(this, [this](double v) { change_count(int(std::lround(v))); });
    auto* presets = body->add_child(std::make_unique<GridContainer>("Presets"));
    presets->set_columns(4);
    // The preset buttons and the automatic sweep read the same COUNTS list, so a change there
    // alters both.
    for (int n : COUNTS) {
        auto* b = add_button(*presets, std::to_string(n), "Count" + std::to_string(n), h);
        b->pressed.connect(this, [this, n] { change_count(n); });
    }
    auto* minus = add_button(*presets, "−10", "Minus10", h);
    minus->set_tooltip_text("Убрать десять моделей");
    minus->pressed.connect(this, [this] { change_count(std::max(0, target_count - 10)); });

    add_label(*body, "Геометрия", 15);
    body_picker_ = body->add_child(std::make_unique<OptionButton>("Bodies"));
    // The item id is the catalog index, and selected_body() casts it straight back to a model.
    // Keep the two in step when reordering items.
    for (int i = 0; i < ModelCatalog::COUNT; ++i)
        body_picker_->add_item(format("%s · %d тр.", std::string(ModelCatalog::TITLES[size_t(i)]).c_str(),
                                      int(ModelCatalog::BODY_TRIANGLES[size_t(i)])),
                               i);
    pose_picker_ = body->add_child(std::make_unique<OptionButton>("Poses"));
    // Ids and positions differ here: the running pose is item 0 with id 1. Selecting position 0
    // below therefore starts with animation on, and selected_running() must compare the id.
    pose_picker_->add_item("Бег · анимация включена", 1);
    pose_picker_->add_item("Стойка · анимация выключена", 0);
    profile_picker_ = body->add_child(std::make_unique<OptionButton>("Profiles"));
    // Profiles are told apart by position, not by id, so their order must match PROFILE_NAMES and
    // the tests for 1 and 2 in make_actor.
    for (std::string_view name : PROFILE_NAMES) profile_picker_->add_item(std::string(name));
    for (OptionButton* picker : {body_picker_, pose_picker_, profile_picker_}) {
        picker->set_fit_to_longest_item(false);
        picker->set_clip_text(true);
        // The profile picker takes the button height, while the other two are at least 42 high.
        // With h = 40 that gives 40 and 42; with h = 64 all three get 64.
        picker->set_custom_minimum_size({0, picker == profile_picker_ ? h : std::max(h, 42.0f)});
        // The first item is chosen before the signal is connected, so filling the pickers cannot
        // trigger a rebuild.
        picker->select(0);
        picker->item_selected.connect(this, [this](int32_t) { rebuild(); });
    }
    // 16 stands in for both settings when there is no Coop to ask; finish_case uses the same
    // fallback, so the label and the record agree.
    int64_t fps = 16, facings = 16;
    if (const shell::Coop* coop = shell::Coop::of(this)) {
        fps = coop->game_settings.value(shell::Settings::ANIMATION_FPS).as_int(16);
        facings = coop->game_settings.value(shell::Settings::FACING_STEPS).as_int(16);
    }
    rates_label_ = add_label(*body, format("%d поз/с · %d направлений", int(fps), int(facings)), 15, "Rates");
    measure_ = add_button(*body, "Замер · 5 секунд", "Measure", h);
    measure_->pressed.connect(this, [this] { start_measure(false); });
    sweep_ = add_button(*body, "Автопрогон · 0 → 200", "Sweep", h);
    sweep_->pressed.connect(this, [this] { start_measure(true); });
    auto* note = add_label(*body,
                           "PS1: британец, немец и русский. 10, 50, 100, 200 бойцов; одинаковые риг, винтовка и "
                           "размер. Без ИИ и физики.\n2 с прогрева + 5 с замера на случай. Общие 16 изображений — "
                           "отдельный эксперимент для повторяющихся поз.",
                           13, "Note");
    note->set_autowrap_mode(AutowrapMode::WORD);
    note->set_custom_minimum_size({250, 0});
    const DeviceBlock here = device_info();
    device_label_ = add_label(*body, text_or_dash(here.get_text("os")) + "\n" + text_or_dash(here.get_text("gpu")),
                              12, "Device");
    device_label_->set_autowrap_mode(AutowrapMode::WORD);
    add_label(*body, "На телефоне частоту может ограничивать экран/ОС", 12, "PhoneNote")
        ->set_autowrap_mode(AutowrapMode::WORD);

    auto* footer = column->add_child(std::make_unique<BoxContainer>(false, "Footer"));
    footer->add_theme_constant_override("separation", 8);
    add_button(*footer, "Стоп", "Stop", h)->pressed.connect(this, [this] { stop(); });
    results_button_ = add_button(*footer, "Результаты · 0", "Results", h);
    results_button_->pressed.connect(this, [this] { show_results(); });
    update_count_label();
}

void Benchmark::build_results() {
    const float h = touch_mode() ? 64.0f : 40.0f;
    auto* panel = add_child(std::make_unique<PanelContainer>("ResultsPanel"));
    results_panel_ = panel;
    // Drawn above the arena and the side panel, which it covers almost entirely once opened.
    panel->set_z_index(10);
    auto* column = panel->add_child(std::make_unique<BoxContainer>(true, "ResultsColumn"));
    column->add_theme_constant_override("separation", 8);
    auto* header = column->add_child(std::make_unique<BoxContainer>(false, "ResultsHeader"));
    add_label(*header, "Результаты на этом устройстве", 20)->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* close = header->add_child(std::make_unique<Button>("Закрыть"));
    close->set_name("Close");
    close->set_custom_minimum_size({0, h});
    close->pressed.connect(this, [this] { hide_results(); });
    report_ = column->add_child(std::make_unique<RichTextLabel>());
    report_->set_name("Report");
    report_->set_v_size_flags(SIZE_EXPAND_FILL);
    report_->set_scroll_active(true);
    report_->add_theme_font_size_override("normal_font_size", 17);
    report_->add_theme_font_size_override("bold_font_size", 17);
    report_->add_theme_constant_override("table_h_separation", 18);
    report_->add_theme_constant_override("table_v_separation", 0);
    auto* footer = column->add_child(std::make_unique<BoxContainer>(false, "ResultsFooter"));
    // The caption follows the same platform test as export_csv, which downloads a file on the web
    // and uses the clipboard elsewhere.
    const bool web = system() && system()->os_kind() == OsKind::WEB;
    auto* export_button = footer->add_child(std::make_unique<Button>(web ? "Скачать CSV" : "Копировать CSV"));
    export_button->set_name("Export");
    export_button->set_custom_minimum_size({0, h});
    export_button->pressed.connect(this, [this] { export_csv(); });
    export_label_ = add_label(*footer, "", 14, "ExportStatus");
    // Starts hidden. Visibility is the only record of whether results are open, and frame() does
    // no work while they are.
    panel->set_visible(false);
}

void Benchmark::layout() {
    // A new window size changes the arena, the soldiers' scale and the drawing cost, so samples
    // taken before and after cannot share one case.
    if (run_mode != RunMode::IDLE) stop_with("Размер окна изменён · запустите замер заново");
    const Rect2 rect = get_viewport_rect();
    const float W = rect.size.x, H = rect.size.y;
    // The side panel takes at most 46 percent of the width. On a 1280 wide desktop window 0.46 *
    // 1280 is 588.8, so the 330 limit applies; at 640 the panel shrinks to 294.4.
    const float w = std::min(touch_mode() ? 360.0f : 330.0f, 0.46f * W);
    if (side_) {
        side_->set_position({W - w - 10, 10});
        side_->set_size({w, H - 20});
    }
    if (scroll_) scroll_->set_custom_minimum_size({w - 24, std::max(80.0f, H - (touch_mode() ? 256.0f : 190.0f))});
    // What is left beside the panel: 1280 - 330 - 24 = 926. The floor of 100 keeps the size
    // positive in very narrow windows.
    const float arena_w = std::max(100.0f, W - w - 24);
    if (arena_) {
        arena_->set_position({0, 0});
        arena_->set_size({arena_w, H});
    }
    if (metrics_label_) metrics_label_->set_size({arena_w - 28, 94});
    if (results_panel_) {
        results_panel_->set_position({12, 12});
        results_panel_->set_size({W - 24, H - 24});
    }
    // Must come after the arena is resized, because the grid is computed from the arena's current
    // size.
    layout_actors();
}

void Benchmark::layout_actors() {
    // Without holders there would be zero rows, and the cell height below would divide by zero.
    if (holders_.empty() || !arena_) return;
    const Vector2 arena = arena_->get_size();
    // Leaves 8 units on each side and 170 vertically, 162 of them at the top, where the metrics
    // and status labels sit.
    const double sw = std::max(60.0, double(arena.x) - 16), sh = std::max(50.0, double(arena.y) - 170);
    const size_t n = holders_.size();
    // Picks a column count that makes cells roughly square. For 50 soldiers in a 926 by 720 arena,
    // sw is 910 and sh is 550, so sqrt(50 * 910 / 550) is about 9.1 and gives 10 columns, then 5
    // rows.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(n) * sw / sh))));
    const int rows = int((n + size_t(columns) - 1) / size_t(columns));
    const double cw = sw / columns, ch = sh / rows;
    // The tighter axis decides and 1.8 caps small crowds. In the same example cells are 91 by 110,
    // so the scale is min(1.8, 0.858, 0.866) = 0.858.
    const float scale = float(std::min({1.8, cw / 106.0, ch / 127.0}));
    for (size_t i = 0; i < n; ++i) {
        holders_[i]->set_scale({scale, scale});
        // Holders are centred across the cell but placed 88 percent of the way down it. In the 10
        // column example, index 12 is column 2, row 1, at x = 8 + 2.5 * 91 = 235.5 and y = 162 +
        // 1.88 * 110 = 368.8.
        holders_[i]->set_position({float(8 + (double(i % size_t(columns)) + 0.5) * cw),
                                   float(162 + (double(i / size_t(columns)) + 0.88) * ch)});
    }
}

void Benchmark::update_count_label() {
    if (count_label_) count_label_->set_text(format("Солдат на экране: %d", target_count));
}

// ---- Choices ----

ModelCatalog::Model Benchmark::selected_body() const {
    const int64_t id = body_picker_ ? body_picker_->get_selected_id() : 0;
    // Clamped because the result indexes catalog arrays; an id of -1 becomes model 0.
    return ModelCatalog::Model(std::clamp<int64_t>(id, 0, ModelCatalog::COUNT - 1));
}

bool Benchmark::selected_running() const { return !pose_picker_ || pose_picker_->get_selected_id() == 1; }

int Benchmark::selected_profile() const {
    return profile_picker_ ? std::clamp(profile_picker_->get_selected(), 0, 2) : 0;
}

std::string Benchmark::body_text() const {
    return body_picker_ ? body_picker_->get_item_text(body_picker_->get_selected()) : std::string{};
}

void Benchmark::select_body(ModelCatalog::Model body) {
    // Choosing the body already shown does nothing, so the existing actors and a run in progress
    // are kept.
    if (body_picker_ && body_picker_->get_selected_id() != int64_t(body)) {
        body_picker_->select_id(int64_t(body));
        rebuild();
    }
}

void Benchmark::select_pose(bool running) {
    if (pose_picker_ && selected_running() != running) {
        pose_picker_->select_id(running ? 1 : 0);
        rebuild();
    }
}

void Benchmark::select_profile(int profile) {
    if (profile_picker_ && selected_profile() != profile) {
        profile_picker_->select(std::clamp(profile, 0, 2));
        rebuild();
    }
}

void Benchmark::set_count(int n) {
    // Only removal happens here. When the count grows, frame() sees fewer actors than target_count
    // and builds the rest over the following frames.
    target_count = std::clamp(n, 0, LIMIT);
    // A signal here would reach change_count and stop the run, since start_case also sets its
    // count through this method.
    if (slider_) slider_->set_value_no_signal(target_count);
    update_count_label();
    // Soldiers are dropped from the end, so the remaining indexes stay valid. It also means one
    // that borrows an image goes before the lower-numbered one it borrows from.
    while (int(actors.size()) > target_count) {
        Node2D* holder = holders_.back();
        holders_.pop_back();
        actors.pop_back();
        holder->queue_free();
        if (holder->get_parent()) holder->get_parent()->remove_child(holder);
    }
    layout_actors();
    // A changed crowd makes the case's timing start over, warm-up included.
    if (run_mode != RunMode::IDLE) {
        phase = Phase::SETUP;
        phase_time = 0.0;
    }
}

void Benchmark::change_count(int n) {
    // Stopping first makes a count chosen by hand end the run, instead of restarting the current
    // case with another crowd.
    stop();
    set_count(n);
}

void Benchmark::clear_actors() {
    // target_count is left as it is, so frame() builds the same number again with the choices then
    // in force.
    for (Node2D* holder : holders_) {
        holder->queue_free();
        if (holder->get_parent()) holder->get_parent()->remove_child(holder);
    }
    holders_.clear();
    actors.clear();
}

void Benchmark::rebuild() {
    // A change of body, pose or profile makes running measurements meaningless, so the run ends
    // before the actors go.
    stop();
    clear_actors();
}

bool Benchmark::make_actor() {
    // The index is the size before insertion, so it equals the actor's position in both lists.
    const int index = int(actors.size());
    auto* holder = world_->add_child(std::make_unique<Node2D>("Holder" + std::to_string(index)));
    auto* actor = holder->add_child(std::make_unique<Actor>());
    // Both entries are added before configure() can fail. On a false return the caller must remove
    // the last one, as frame() does.
    holders_.push_back(holder);
    actors.push_back(actor);
    const bool ok = actor->configure(index, selected_body(), selected_running());
    if (ok) {
        if (selected_profile() == 1) actor->use_simple_materials();
        // The first SHARED_IMAGES soldiers draw for themselves and later ones reuse theirs in
        // turn. With 16 shared images, soldier 20 takes the image of soldier 4.
        if (selected_profile() == 2 && index >= SHARED_IMAGES) actor->share_image(*actors[size_t(index % SHARED_IMAGES)]);
    }
    // One more soldier can change the column count and the scale, so the whole grid is laid out
    // again.
    layout_actors();
    return ok;
}

// ---- Runs ----

std::vector<Benchmark::Case> Benchmark::cases_for(RunMode mode, int count, ModelCatalog::Model body) {
    std::vector<Case> out;
    switch (mode) {
        case RunMode::SINGLE: out.push_back({count, body}); break;
        case RunMode::SWEEP:
            // The sweep keeps one body and changes only the count.
            for (int n : COUNTS) out.push_back({n, body});
            break;
        case RunMode::COMPARISON:
            // The starting model rotates with the count: 0, 1, 2 for the first count, then 1, 2,
            // 0, then 2, 0, 1. No single model thus goes first at all counts.
            for (size_t i = 0; i < COMPARISON_COUNTS.size(); ++i)
                for (size_t o = 0; o < 3; ++o) out.push_back({COMPARISON_COUNTS[i], ModelCatalog::Model((i + o) % 3)});
            break;
        case RunMode::IDLE: break;
    }
    return out;
}

void Benchmark::start_measure(bool sweep) {
    // Ends a previous run before its case list is replaced. The list must be ready before
    // begin_run, which starts the first case at once.
    stop();
    cases = cases_for(sweep ? RunMode::SWEEP : RunMode::SINGLE, target_count, selected_body());
    begin_run(sweep ? RunMode::SWEEP : RunMode::SINGLE);
}

void Benchmark::start_comparison() {
    stop();
    cases = cases_for(RunMode::COMPARISON, target_count, selected_body());
    begin_run(RunMode::COMPARISON);
}

void Benchmark::begin_run(RunMode mode) {
    // Only the records in memory go here. The saved files stay as they were until the first case
    // of the new run is finished.
    records.clear();
    if (results_button_) results_button_->set_text("Результаты · 0");
    // The panel has to be closed, because frame() returns early while it is visible and the run
    // would never advance.
    hide_results();
    export_status_.clear();
    if (export_label_) export_label_->set_text("");
    // Captured once per run, so the saved results describe the device and window as they were at
    // the start.
    device = device_info();
    run_mode = mode;
    sweep_index = 0;
    set_running_controls(true);
    start_case();
}

void Benchmark::start_case() {
    if (sweep_index >= cases.size()) {
        stop();
        return;
    }
    const Case& c = cases[sweep_index];
    // Actors are thrown away only when the body changes. With the same body, going from 10 to 50
    // soldiers keeps the ten and adds forty.
    if (c.body != selected_body()) {
        if (body_picker_) body_picker_->select_id(int64_t(c.body));
        clear_actors();
    }
    set_count(c.models);
    phase = Phase::SETUP;
    phase_time = 0.0;
}

void Benchmark::set_running_controls(bool running) {
    // Locks the choices that finish_case reads back for the record, so one run has a single pose
    // and profile. The count presets stay enabled, and pressing one ends the run.
    for (OptionButton* picker : {body_picker_, pose_picker_, profile_picker_})
        if (picker) picker->set_disabled(running);
    for (Button* b : {measure_, compare_, sweep_, results_button_})
        if (b) b->set_disabled(running);
    if (slider_) slider_->set_editable(!running);
}

void Benchmark::stop_with(std::string message) {
    // Actors and finished records are kept, so what was measured before the stop can still be
    // viewed. The message lasts until the next idle readout replaces it.
    run_mode = RunMode::IDLE;
    phase = Phase::NONE;
    phase_time = 0.0;
    set_running_controls(false);
    set_status(std::move(message));
}

void Benchmark::stop() { stop_with("Замер остановлен"); }

// Nearest-rank percentile. The list is passed by value, so sorting it leaves the caller's samples
// in frame order.
double Benchmark::percentile95(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // For 50 values 0.95 * 50 = 47.5 rounds up to rank 48, which is index 47. For 10 values the
    // rank is 10, so the result is the largest one.
    const size_t rank = size_t(std::ceil(0.95 * double(n)));
    return values[std::min(n - 1, rank == 0 ? 0 : rank - 1)];
}

void Benchmark::finish_case() {
    if (samples.empty()) {
        stop();
        return;
    }
    const double n = double(samples.size());
    double total = 0.0;
    for (double s : samples) total += s;
    // The total is a divisor below, so a case without any elapsed time produces no record.
    if (total <= 0.0) {
        stop();
        return;
    }
    int64_t triangles = 0, poses = 0, redraws = 0;
    // The pose and redraw counters were zeroed when warm-up ended, so these sums cover the
    // measured frames only.
    for (Actor* a : actors) {
        triangles += a->triangle_count;
        poses += a->pose_requests;
        redraws += a->redraw_requests;
    }
    int64_t fps = 16, facings = 16;
    if (const shell::Coop* coop = shell::Coop::of(this)) {
        fps = coop->game_settings.value(shell::Settings::ANIMATION_FPS).as_int(16);
        facings = coop->game_settings.value(shell::Settings::FACING_STEPS).as_int(16);
    }
    const Vector2 arena = arena_ ? arena_->get_size() : Vector2{};
    // Converts arena units to real pixels for the recorded width and height. A viewport 1920 wide
    // with a 2D override of 960 gives 2, so an arena 500 wide is recorded as 1000. Without an
    // override it stays 1.
    double ratio = 1.0;
    if (const Viewport* view = get_viewport()) {
        const Vector2i over = view->get_size_2d_override();
        if (over.x > 0) ratio = double(view->get_size().x) / double(over.x);
    }
    // The first actor's buffer stands for all of them; with no actors the size is recorded as 0 by
    // 0.
    Vector2i buffer{};
    if (!actors.empty() && actors.front()->render_view) buffer = actors.front()->render_view->get_size();
    const ModelCatalog::Model body = selected_body();
    // The rate is the frame count over total time, not a mean of per-frame rates. 300 samples
    // adding up to 5000 ms give 60 FPS and 16.67 ms per frame. The key names must match those read
    // in report_text.
    BenchmarkRecord r;
    (void)r.set("models", Variant(int64_t(actors.size())));
    (void)r.set("model", Variant(body_text()));
    (void)r.set("animated", Variant(selected_running()));
    (void)r.set("model_triangles", Variant(triangles));
    (void)r.set("fps", Variant(n * 1000.0 / total));
    (void)r.set("frame_ms", Variant(total / n));
    (void)r.set("p95_ms", Variant(percentile95(samples)));
    (void)r.set("render_primitives", Variant(primitives / n));
    (void)r.set("draw_calls", Variant(draw_calls / n));
    (void)r.set("duration_s", Variant(total / 1000.0));
    (void)r.set("width", Variant(int64_t(std::lround(arena.x * ratio))));
    (void)r.set("height", Variant(int64_t(std::lround(arena.y * ratio))));
    (void)r.set("buffer_width", Variant(int64_t(buffer.x)));
    (void)r.set("buffer_height", Variant(int64_t(buffer.y)));
    (void)r.set("animation_fps", Variant(fps));
    (void)r.set("directions", Variant(facings));
    (void)r.set("body_triangles", Variant(ModelCatalog::BODY_TRIANGLES[size_t(body)]));
    (void)r.set("profile", Variant(std::string(PROFILE_NAMES[size_t(selected_profile())])));
    (void)r.set("poses_per_frame", Variant(double(poses) / n));
    (void)r.set("redraws_per_frame", Variant(double(redraws) / n));
    // Results are written after each finished case, so stopping a long run keeps the cases already
    // done.
    records.push_back(std::move(r));
    if (results_button_) results_button_->set_text(format("Результаты · %d", int(records.size())));
    (void)benchmark_files::save_csv(folder(), csv_text());
    (void)benchmark_files::save_results(folder(), device, records);
    if (sweep_index + 1 < cases.size()) {
        ++sweep_index;
        // Goes on within the same run. Calling begin_run here would clear the records collected so
        // far.
        start_case();
        return;
    }
    // Stopping first unlocks the controls and makes the run idle before the report opens and
    // freezes the soldiers.
    stop();
    show_results();
}

// ---- Results ----

DeviceBlock Benchmark::device_info() const {
    // A field whose service is absent is simply not set, and the report prints a dash for it.
    DeviceBlock d;
    if (const SystemBridge* s = system()) {
        (void)d.set("os", Variant(s->os_name_version().substr(0, BenchmarkFields::MAX_TEXT)));
        (void)d.set("device", Variant(s->device_model().substr(0, BenchmarkFields::MAX_TEXT)));
    }
    if (const FrameControl* f = frames()) {
        (void)d.set("gpu", Variant(f->adapter_name().substr(0, BenchmarkFields::MAX_TEXT)));
        (void)d.set("renderer", Variant(f->renderer_name().substr(0, BenchmarkFields::MAX_TEXT)));
        (void)d.set("refresh_hz", Variant(std::round(f->refresh_rate() * 10.0) / 10.0));
        (void)d.set("vsync", Variant(int64_t(f->vsync_mode())));
        (void)d.set("window_width", Variant(int64_t(f->window_size().x)));
        (void)d.set("window_height", Variant(int64_t(f->window_size().y)));
    }
    // The build number is 0 when no release information is available.
    int64_t build = 0;
    const SceneTree* tree = get_tree();
    if (tree && tree->game())
        if (const auto* release = tree->game()->service<shell::ReleaseInfo>()) build = release->current_build();
    (void)d.set("build", Variant(build));
    (void)d.set("time", Variant(local_time_iso8601_now()));
    return d;
}

// Passes both the device stored with the records and the current one.
std::string Benchmark::csv_text() const { return benchmark_files::csv_text(device, records, device_info()); }

std::string Benchmark::report_text(const DeviceBlock& block, const std::vector<BenchmarkRecord>& list,
                                   const DeviceBlock& current) {
    // Stored results may come with their own device block, which is preferred; the current device
    // is described only when that block is empty.
    const DeviceBlock& d = block.empty() ? current : block;
    std::string t = "[b]" + text_or_dash(d.get_text("device")) + " · " + text_or_dash(d.get_text("os")) + " · QRV " +
                    (d.get_int("build") ? std::to_string(*d.get_int("build")) : std::string("—")) + "[/b]\n";
    t += text_or_dash(d.get_text("gpu")) + " · " + text_or_dash(d.get_text("renderer")) + "\n";
    if (list.empty()) return t + "Запустите одиночный замер или автопрогон.";
    // Profile, pose, animation rate and buffer size in the heading come from the first record
    // alone and stand for the whole table.
    const BenchmarkRecord& first = list.front();
    const std::optional<bool> animated = first.get_bool("animated");
    auto whole = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string("—"); };
    t += text_or_dash(first.get_text("profile")) + " · " + (animated ? (*animated ? "бег" : "стойка") : "—") + " · " +
         whole(first.get_int("animation_fps")) + " поз/с · " + whole(first.get_int("directions")) + " направлений\n";
    const std::optional<int64_t> vsync = d.get_int("vsync");
    t += "Окно " + whole(d.get_int("window_width")) + "×" + whole(d.get_int("window_height")) + " · буфер " +
         whole(first.get_int("buffer_width")) + "×" + whole(first.get_int("buffer_height")) + " · " +
         cell(d.get_real("refresh_hz"), 1) + " Гц · VSync " + (vsync ? (*vsync == 0 ? "выкл" : "вкл") : "—") + "\n";
    // Sorting pointers leaves the list itself in run order, which the export still uses.
    std::vector<const BenchmarkRecord*> rows;
    for (const BenchmarkRecord& r : list) rows.push_back(&r);
    // Smaller crowds come first and, within one count, bodies with more triangles. A missing
    // number counts as 0, and equal rows keep their run order.
    std::stable_sort(rows.begin(), rows.end(), [](const BenchmarkRecord* a, const BenchmarkRecord* b) {
        const int64_t am = a->get_int("models").value_or(0), bm = b->get_int("models").value_or(0);
        if (am != bm) return am < bm;
        return a->get_int("body_triangles").value_or(0) > b->get_int("body_triangles").value_or(0);
    });
    // The column count must equal the number of headings and of cells in each row, or the cells
    // would shift between rows.
    t += "[font_size=16][table=6]";
    for (std::string_view head : {"Бойцов", "Тело", "FPS", "P95 ms", "Draw", "3D/кадр"})
        t += "[cell expand=1][b]" + std::string(head) + "[/b][/cell]";
    for (const BenchmarkRecord* r : rows) {
        for (const std::string& c : {whole(r->get_int("models")), whole(r->get_int("body_triangles")),
                                     cell(r->get_real("fps"), 1), cell(r->get_real("p95_ms"), 1),
                                     cell(r->get_real("draw_calls"), 0), cell(r->get_real("redraws_per_frame"), 1)})
            t += "[cell expand=1]" + c + "[/cell]";
    }
    t += "[/table]\nPS1-модели; число треугольников тела указано в таблице. 5 с на замер.\nP95 — медленные кадры; "
         "3D/кадр — перерисовки. Без ИИ/физики.[/font_size]";
    return t;
}

void Benchmark::show_results() {
    // The report is composed again at each opening, so it reflects the records held at that
    // moment.
    if (report_) report_->set_text(report_text(device, records, device_info()));
    if (results_panel_) results_panel_->set_visible(true);
    // Has to follow the visibility change, because freeze_results reads results_shown() to decide
    // which way to switch.
    freeze_results();
}

void Benchmark::hide_results() {
    if (results_panel_) results_panel_->set_visible(false);
    freeze_results();
}

void Benchmark::freeze_results() {
    const bool shown = results_shown();
    for (Actor* a : actors) {
        // On closing, only soldiers in an animated pose resume processing; standing ones stay
        // still.
        a->set_process(!shown && a->animated);
        if (shown && a->render_view) a->render_view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    }
}

void Benchmark::export_csv() {
    const std::string text = csv_text();
    SystemBridge* s = system();
    // On the web the CSV goes out as a download and the method returns without touching the export
    // status.
    if (s && s->os_kind() == OsKind::WEB) {
        const SceneTree* tree = get_tree();
        const auto& dev = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr);
        if (dev.web)
            (void)dev.web->download(std::string(benchmark_files::DOWNLOAD_NAME),
                                    {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, "text/csv");
        return;
    }
    const SceneTree* tree = get_tree();
    Clipboard* clip = tree && tree->game() ? tree->game()->service<Clipboard>() : nullptr;
    // A missing clipboard and a failed copy end in the same message.
    if (clip && clip->set_text(text)) {
        export_status_ = "CSV скопирован";
    } else {
        log_warning("Benchmark: the CSV could not be put on the clipboard");
        export_status_ = "Буфер обмена недоступен";
    }
    if (export_label_) export_label_->set_text(export_status_);
}

// ---- Frames ----

void Benchmark::_process(double) {
    const uint64_t tick = now();
    // Computed from this class's own clock, not from the engine's argument. A clock that steps
    // back gives 0 instead of a huge unsigned difference; 16667 microseconds give about 0.0167 s.
    const double dt = tick >= last_tick ? double(tick - last_tick) / 1e6 : 0.0;
    last_tick = tick;
    frame(dt);
}

void Benchmark::update_metrics() {
    const FrameControl* f = frames();
    const double fps = f ? f->frames_per_second() : 0.0;
    int64_t triangles = 0;
    for (Actor* a : actors) triangles += a->triangle_count;
    // The floor of 1 avoids dividing by zero: 60 FPS shows 16.7 ms, while 0 FPS shows 1000.0 ms.
    metrics_ = format("%d FPS · %.1f ms\nМоделей: %d · треугольников: %s\nРендер: %s примитивов · %d draw calls",
                      int(std::lround(fps)), 1000.0 / std::max(1.0, fps), int(actors.size()),
                      std::to_string(triangles).c_str(), std::to_string(f ? f->frame_primitives() : 0).c_str(),
                      int(f ? f->frame_draw_calls() : 0));
    if (metrics_label_) metrics_label_->set_text(metrics_);
    // While a run is active frame() writes the status itself, so the ready message is limited to
    // the idle state.
    if (run_mode == RunMode::IDLE) set_status("Готово к замеру");
}

void Benchmark::frame(double dt) {
    // Open results halt everything here, including the building of missing soldiers.
    if (results_shown()) return;
    // One soldier is built per call and the method returns, so the cost of creating them stays out
    // of warm-up and samples.
    if (int(actors.size()) < target_count) {
        set_status(format("Создание моделей · %d / %d", int(actors.size()), target_count));
        if (!make_actor()) {
            // A model that cannot be built would be made again every frame: stop at what exists.
            log_warning("Benchmark: a soldier could not be built; the count stays at %d", int(actors.size()) - 1);
            // make_actor has already listed the failed soldier, so it is the last entry in both
            // lists.
            Node2D* holder = holders_.back();
            holders_.pop_back();
            actors.pop_back();
            holder->queue_free();
            if (holder->get_parent()) holder->get_parent()->remove_child(holder);
            stop();
            // Lowering the target to the number that exists makes the test above fail on the next
            // frame, which ends the attempts.
            target_count = int(actors.size());
            if (slider_) slider_->set_value_no_signal(target_count);
            update_count_label();
        }
        phase_time = 0.0;
        return;
    }
    readout_time += dt;
    if (readout_time >= READOUT_PERIOD) {
        readout_time = 0.0;
        update_metrics();
    }
    if (run_mode == RunMode::IDLE) return;
    // Setup uses up one whole frame. Its time step still contains the creation of the last soldier
    // and must not count towards warm-up.
    if (phase == Phase::SETUP) {
        phase = Phase::WARMUP;
        phase_time = 0.0;
        return;
    }
    phase_time += dt;
    const std::string head = format("%d / %d · %s", int(sweep_index) + 1, int(cases.size()), body_text().c_str());
    if (phase == Phase::WARMUP) {
        // The last warm-up frame can overshoot the limit, so the remaining time is held at 0.
        set_status(head + format("\nПрогрев · %.1f с", std::max(0.0, WARMUP - phase_time)));
        // The frame that ends warm-up is not sampled. Samples and counters are cleared here and
        // measuring begins with the next frame's time step.
        if (phase_time >= WARMUP) {
            phase = Phase::MEASURE;
            phase_time = 0.0;
            samples.clear();
            primitives = 0.0;
            draw_calls = 0.0;
            for (Actor* a : actors) {
                a->pose_requests = 0;
                a->redraw_requests = 0;
            }
        }
        return;
    }
    if (phase == Phase::MEASURE) {
        // Samples are kept in milliseconds, while phase_time adds up the same steps in seconds.
        samples.push_back(dt * 1000.0);
        if (const FrameControl* f = frames()) {
            // Summed over the case and divided by the number of samples in finish_case. Without a
            // FrameControl both sums stay 0.
            primitives += double(f->frame_primitives());
            draw_calls += double(f->frame_draw_calls());
        }
        set_status(head + format("\nЗамер · %.1f / %.0f с", std::min(phase_time, MEASURE), MEASURE));
        // The window closes on the first frame that reaches it, so a case can run slightly long:
        // with a 5 s window and 0.4 s frames it takes 13 frames and 5.2 s. This comes last because
        // finish_case may set its own status or start another case.
        if (phase_time >= MEASURE) finish_case();
    }
}

}  // namespace qrv::labs
