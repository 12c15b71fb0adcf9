// 200 British soldiers drawn from the rig through the shared pose bank at 60 steps a second, half of
// them running (their sheet frame steps every 0.2 s) and half firing standing (every 0.16 s), each
// on its own clock. Reports the canvas renders per simulated second and the CPU time per step: the
// whole frame (logic, bank update and drawing the pictures that were asked for) on the null device,
// and on the offscreen GL context when one can be had.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/pose_bank.h"
#include "game/rig/pose_bank_soldier.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

class BankedTrooper : public Node2D, public PoseBankSoldier {
  public:
    BankedTrooper(std::string name, std::shared_ptr<Texture2D> stand, std::shared_ptr<Texture2D> run)
        : Node2D(std::move(name)), stand_(std::move(stand)), run_(std::move(run)) {
        art_ = make_child<Node2D>("Art");
        sheet_ = art_->make_child<Sprite2D>("Character");
        sheet_->set_hframes(4);
    }
    void show(bool running, int frame) {
        sheet_->set_texture(running ? run_ : stand_);
        sheet_->set_frame(frame);
    }
    Node* soldier_node() override { return this; }
    Node2D* art() override { return art_; }
    Sprite2D* sprite() override { return sheet_; }
    std::string_view campaign_weapon() const override { return weapon; }
    bool use_rifle() const override { return true; }
    RigArt* rig_art() const override { return nullptr; }
    RigArt* temporary_throw_art() const override { return nullptr; }
    bool downed() const override { return false; }
    const Texture2D* run_sheet() const override { return run_.get(); }
    const Texture2D* run_fire_sheet() const override { return nullptr; }
    std::string weapon;

  private:
    std::shared_ptr<Texture2D> stand_, run_;
    Node2D* art_ = nullptr;
    Sprite2D* sheet_ = nullptr;
};

std::unique_ptr<Renderer> make_renderer(bool gl) {
    Renderer::Options options;
    if (gl) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        options.headless = true;
        options.window.size = {64, 48};
        options.window.hidden = true;
        options.window.vsync = false;
    } else {
        options.null_device = true;
    }
    std::unique_ptr<Renderer> renderer = Renderer::create(options);
    if (gl && renderer->is_null()) return nullptr;
    return renderer;
}

void PoseBankSoldiers(benchmark::State& state) {
    constexpr int SOLDIERS = 200;
    constexpr double STEP = 1.0 / 60.0;
    std::unique_ptr<Renderer> renderer = make_renderer(state.range(0) == 1);
    if (!renderer) {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport& root = *tree.get_root()->as_viewport();
    root.set_size({640, 360});
    PoseBank* bank = root.make_child<PoseBank>("Bank");
    auto stand = ImageTexture::create_from_image(Image(512, 128, Image::Format::RGBA8));
    auto run = ImageTexture::create_from_image(Image(384, 128, Image::Format::RGBA8));
    const char* weapons[] = {"enfield", "enfield_bayonet", "mauser", "enfield_scoped"};
    std::vector<BankedTrooper*> troopers;
    for (int i = 0; i < SOLDIERS; ++i) {
        auto* t = root.make_child<BankedTrooper>("T" + std::to_string(i), stand, run);
        t->weapon = weapons[i % 4];
        t->set_position({float(i % 20) * 30.0f, float(i / 20) * 30.0f});
        bank->track_runner(*t);
        troopers.push_back(t);
    }
    uint64_t steps = 0;
    for (auto _ : state) {
        const double now = double(steps) * STEP;
        for (int i = 0; i < SOLDIERS; ++i) {
            const bool running = i % 2 == 0;
            // Each soldier's clock is offset, so frames change at scattered steps.
            const double t = now + double(i) * 0.037;
            troopers[size_t(i)]->show(running, running ? int(t / 0.2) % 3 : int(t / 0.16) % 4);
        }
        tree.process_frame(STEP);
        renderer->draw_frame(root);
        ++steps;
    }
    uint64_t renders = 0;
    for (int i = 0; i < bank->get_child_count(); ++i)
        if (auto* art = dynamic_cast<RigArt*>(bank->get_child(i))) renders += art->get_canvas()->get_render_count();
    state.counters["renders_per_s"] = double(renders) / (double(steps) * STEP);
    state.counters["renderers"] = double(bank->renderer_count());
    state.SetLabel(state.range(0) == 1 ? "gl" : "null device");
}
BENCHMARK(PoseBankSoldiers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
