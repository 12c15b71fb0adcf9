#pragma once
// The soldier rendering benchmark: up to 200 benchmark soldiers stand in a grid without AI or
// physics while frame times are measured for one count, a sweep over counts or the three bodies
// side by side. Each measured case becomes a BenchmarkRecord, kept in the result files after every
// case and shown in a results table. The screen lifts the frame-rate cap, the pacing and vertical
// sync while it is open and puts them back however it is left.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "game/labs/benchmark_results.h"
#include "game/models/model_catalog.h"

namespace qrv {
class Button;
class Clipboard;
class FrameControl;
class HSlider;
class Label;
class Node2D;
class OptionButton;
class RichTextLabel;
class ScrollContainer;
class Slider;
class SystemBridge;
}  // namespace qrv

namespace qrv::labs {

class Actor;

class Benchmark : public Control {
  public:
    static constexpr std::string_view SCENE_ID = "dev/benchmark/benchmark";
    static constexpr std::string_view BACK_SCENE = "dev/sandbox";
    static constexpr std::array<int, 7> COUNTS = {0, 1, 10, 25, 50, 100, 200};
    static constexpr std::array<int, 4> COMPARISON_COUNTS = {10, 50, 100, 200};
    static constexpr std::array<std::string_view, 3> PROFILE_NAMES = {"Игровой рендер", "Без стилизации",
                                                                     "Общие 16 изображений · тест"};
    static constexpr double WARMUP = 2.0;
    static constexpr double MEASURE = 5.0;
    static constexpr int LIMIT = 200;
    static constexpr double READOUT_PERIOD = 0.25;
    static constexpr int SHARED_IMAGES = 16;

    enum class RunMode : uint8_t { IDLE = 0, SINGLE = 1, SWEEP = 2, COMPARISON = 3 };
    enum class Phase : uint8_t { NONE, SETUP, WARMUP, MEASURE };
    struct Case {
        int models = 0;
        models::ModelCatalog::Model body = models::ModelCatalog::BRITISH;
        bool operator==(const Case&) const = default;
    };

    Benchmark();
    ~Benchmark() override;
    std::string_view get_class() const override { return "Benchmark"; }

    // ---- Set before the screen enters the tree (tests) ----
    bool force_touch = false;
    // Frame times come from this; the steady clock when left null.
    const MicrosecondClock* clock = nullptr;
    // Where the result files go; the per-user "benchmarks" folder when empty.
    std::filesystem::path results_folder;

    // The nearest-rank 95th percentile of the samples (0 without samples).
    static double percentile95(std::vector<double> samples);
    // The cases of a run of that mode for `body` and `count`.
    static std::vector<Case> cases_for(RunMode mode, int count, models::ModelCatalog::Model body);
    // The results report as rich text.
    static std::string report_text(const DeviceBlock& device, const std::vector<BenchmarkRecord>& records,
                                   const DeviceBlock& current);

    // Operations of the screen.
    void change_count(int n);
    void set_count(int n);
    void rebuild();
    void clear_actors();
    void start_measure(bool sweep);
    void start_comparison();
    void begin_run(RunMode mode);
    void stop();
    void show_results();
    void hide_results();
    void back();
    void export_csv();
    DeviceBlock device_info() const;
    std::string csv_text() const;
    void select_body(models::ModelCatalog::Model body);
    void select_pose(bool running);
    void select_profile(int profile);

    // ---- State ----
    std::vector<Actor*> actors;
    int target_count = 10;
    RunMode run_mode = RunMode::IDLE;
    std::vector<Case> cases;
    size_t sweep_index = 0;
    Phase phase = Phase::NONE;
    double phase_time = 0.0;
    std::vector<double> samples;
    double primitives = 0.0;
    double draw_calls = 0.0;
    uint64_t last_tick = 0;
    double readout_time = 0.0;
    std::vector<BenchmarkRecord> records;
    DeviceBlock device;

    const std::string& status() const;
    const std::string& metrics() const;
    const std::string& export_status() const;
    bool results_shown() const;
    Node2D* world() const { return world_; }
    Button* button(std::string_view name) const;

  protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _notification(int what) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build_ui();
    void build_results();
    void layout();
    void layout_actors();
    void update_count_label();
    void update_metrics();
    void start_case();
    void set_running_controls(bool running);
    void finish_case();
    void freeze_results();
    void set_status(std::string text);
    void stop_with(std::string message);
    void frame(double dt);
    [[nodiscard]] bool make_actor();
    std::filesystem::path folder() const;
    uint64_t now() const;
    FrameControl* frames() const;
    SystemBridge* system() const;
    models::ModelCatalog::Model selected_body() const;
    bool selected_running() const;
    int selected_profile() const;
    std::string body_text() const;
    bool touch_mode() const;

    MicrosecondClock steady_;
    bool started_ = false;
    bool restored_ = true;
    int32_t saved_cap_ = 0;
    bool saved_pacing_ = true;
    int32_t saved_vsync_ = 1;
    bool vsync_changed_ = false;
    std::string status_;
    std::string metrics_;
    std::string export_status_;
    Connection resized_;

    Control* arena_ = nullptr;
    Node2D* world_ = nullptr;
    Label* metrics_label_ = nullptr;
    Label* status_label_ = nullptr;
    Control* side_ = nullptr;
    ScrollContainer* scroll_ = nullptr;
    Label* count_label_ = nullptr;
    Slider* slider_ = nullptr;
    OptionButton* body_picker_ = nullptr;
    OptionButton* pose_picker_ = nullptr;
    OptionButton* profile_picker_ = nullptr;
    Label* rates_label_ = nullptr;
    Label* device_label_ = nullptr;
    Button* measure_ = nullptr;
    Button* sweep_ = nullptr;
    Button* compare_ = nullptr;
    Button* results_button_ = nullptr;
    Control* results_panel_ = nullptr;
    RichTextLabel* report_ = nullptr;
    Label* export_label_ = nullptr;
    std::vector<Node2D*> holders_;
};

}  // namespace qrv::labs
