// Costs of a code-built menu: laying out a page of rows (caption, picker, button) after the window
// changes size, and recording and batching its drawing. The batch count shows how well a whole
// screen shares draw calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/render/canvas_layer.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/vbox_container.h"
#include "engine/io/content.h"
#include "engine/render/font.h"
#include "engine/ui/flat_theme.h"

using namespace qrv;

namespace {

// Builds a menu page in its own scene tree. Both benchmarks construct it before their timed loop,
// so font loading and node creation stay out of the figures. The tree owns the nodes; `all` only
// borrows pointers to the controls inside the rows, so it must not outlive the tree.
struct Menu {
    SceneTree tree{std::make_unique<Viewport>("root")};
    // Members initialise in declaration order, so `tree` has to stay above `view`.
    Viewport* view = tree.get_root()->as_viewport();
    std::vector<Control*> all;

    explicit Menu(int rows) {
        // The engine's sizes in PT Sans, so the rows measure real text as the game's do.
        const auto dir = Content::default_content_dir();
        // The theme is in place before the flush at the end, so the first layout already measures
        // text with these fonts.
        Gui::of(&tree)->set_theme(FlatTheme::create(FlatTheme::NEUTRAL, Font::load((dir / "fonts/PTS55F.ttf").string()),
                                                    Font::load((dir / "fonts/PTS75F.ttf").string())));
        view->set_size({960, 540});
        auto* layer = view->add_child(std::make_unique<CanvasLayer>());
        auto* scroll = layer->add_child(std::make_unique<ScrollContainer>());
        scroll->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_MINSIZE, 12);
        scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
        auto* panel = scroll->add_child(std::make_unique<PanelContainer>());
        panel->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        auto* page = panel->add_child(std::make_unique<VBoxContainer>());
        for (int i = 0; i < rows; ++i) {
            auto* row = page->add_child(std::make_unique<HBoxContainer>());
            auto* caption = row->add_child(std::make_unique<Label>("Настройка " + std::to_string(i)));
            caption->set_h_size_flags(Control::SIZE_EXPAND_FILL);
            auto* picker = row->add_child(std::make_unique<OptionButton>());
            for (const char* s : {"Исходная частота", "Плавно", "24 кадров/с"})
                picker->add_item(s);
            auto* b = row->add_child(std::make_unique<Button>("Сбросить"));
            b->set_custom_minimum_size({0, 40});
            // Three entries per row and no containers: 10 rows give a "controls" count of 30, 40
            // rows give 120.
            all.insert(all.end(), {caption, picker, b});
        }
        // Settles the initial layout here, so the first timed pass doesn't pay for it.
        Gui::of(&tree)->flush_layout();
    }
};

void BM_MenuRelayoutAfterResize(benchmark::State& state) {
    Menu menu(int(state.range(0)));
    Gui* gui = Gui::of(&menu.tree);
    bool wide = false;
    for (auto _ : state) {
        // The menu starts at 960 x 540, so flipping first makes the first pass go to 1280 x 720
        // and every later pass a real change of size.
        wide = !wide;
        menu.view->set_size(wide ? Vector2i{1280, 720} : Vector2i{960, 540});
        // No frame is drawn in this loop, so the layout is flushed by hand to fall inside the
        // timing.
        gui->flush_layout();
    }
    state.counters["controls"] = double(menu.all.size());
}
BENCHMARK(BM_MenuRelayoutAfterResize)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_MenuRecordAndBatch(benchmark::State& state) {
    Menu menu(int(state.range(0)));
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    // Taken before the move below; the renderer then owns the device, so this pointer is good only
    // while `renderer` lives.
    NullRenderDevice* dev = device.get();
    Renderer renderer(std::move(device), nullptr);
    // An untimed frame first, which keeps first-draw work out of the loop.
    renderer.draw_frame(*menu.view);
    for (auto _ : state) {
        // Marks the row controls on every pass, so their drawing is recorded again as well as
        // batched; the containers are not marked here.
        for (Control* c : menu.all)
            c->queue_redraw();
        renderer.draw_frame(*menu.view);
    }
    // Summed over all recorded entries after timing ends, so the counting costs the result
    // nothing.
    size_t batches = 0;
    for (const auto& p : dev->recorded())
        batches += p.batches.size();
    state.counters["batches"] = double(batches);
    state.counters["controls"] = double(menu.all.size());
}
BENCHMARK(BM_MenuRecordAndBatch)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
