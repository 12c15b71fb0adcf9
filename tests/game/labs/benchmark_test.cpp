#include "game/labs/benchmark.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/platform/clipboard.h"
#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/frame_control.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "game/labs/benchmark_actor.h"
#include "game/labs/sandbox.h"
#include "lab_fixture.h"

namespace labs_test {
namespace {

using qrv::labs::Benchmark;
using Mode = Benchmark::RunMode;
using Phase = Benchmark::Phase;

class BenchmarkTest : public LabFixture {
  protected:
    qrv::ManualClock clock;
    // Borrowed pointers: the game owns both services and the scene tree owns the benchmark, so
    // bench is stale once the scene has been left, until open() sets it again.
    qrv::FakeFrameControl* loop = nullptr;
    qrv::FakeClipboard* clipboard = nullptr;
    Benchmark* bench = nullptr;

    void SetUp() override {
        // The base goes first because it creates the game that the services are put into. Each raw
        // pointer is taken before the move empties its unique_ptr.
        LabFixture::SetUp();
        auto fake_loop = std::make_unique<qrv::FakeFrameControl>();
        loop = fake_loop.get();
        game->set_service<qrv::FrameControl>(std::move(fake_loop));
        // These differ from what the benchmark sets while it is open (0, off, 0), so a test can
        // see them replaced and later restored.
        loop->cap = 60;
        loop->pacing = true;
        loop->vsync = 1;
        auto fake_clipboard = std::make_unique<qrv::FakeClipboard>();
        clipboard = fake_clipboard.get();
        game->set_service<qrv::Clipboard>(std::move(fake_clipboard));
    }
    void open() {
        bench = open_scene<Benchmark>(Benchmark::SCENE_ID);
        ASSERT_NE(bench, nullptr);
        // The opening frames ran before this clock was in place. Moving last_tick along with it
        // makes the next step() count only its own milliseconds.
        bench->clock = &clock;
        bench->last_tick = clock.now;
    }
    // One frame that the screen's clock sees as `ms` long.
    void step(double ms) {
        // The clock moves before the frame so that the scene finds the new time during it. frame()
        // is given no length, so `ms` reaches the scene through the clock alone.
        clock.advance_usec(uint64_t(ms * 1000.0));
        frame();
    }
    void until_built() {
        // The limit of 300 frames turns a build that stalls into a failed check instead of an
        // endless loop. With a target of 0 only the closing step below runs.
        for (int i = 0; i < 300 && int(bench->actors.size()) < bench->target_count; ++i) step(20);
        step(20);
    }
    std::filesystem::path results() const { return data.path() / "benchmarks"; }
};

TEST_F(BenchmarkTest, SoldiersAppearOnePerFrameAndTheLoopIsGivenBackOnLeaving) {
    open();
    EXPECT_EQ(loop->cap, 0);
    EXPECT_FALSE(loop->pacing);
    EXPECT_EQ(loop->vsync, 0);
    EXPECT_EQ(bench->button("Results")->get_text(), "Результаты · 0");
    // The opening frames made the first soldiers; from here one more per frame.
    for (size_t made = bench->actors.size(); made < 10; ++made) {
        step(16);
        // The status shows the count from before this frame's soldier was added: with 3 made it
        // reads 3 / 10 while the list already holds 4.
        EXPECT_EQ(bench->status(), "Создание моделей · " + std::to_string(made) + " / 10");
        EXPECT_EQ(bench->actors.size(), made + 1);
    }
    for (qrv::labs::Actor* a : bench->actors) EXPECT_TRUE(a->animated);
    for (int i = 0; i < 20; ++i) step(16);
    EXPECT_EQ(bench->status(), "Готово к замеру");
    EXPECT_NE(bench->metrics().find("Моделей: 10"), std::string::npos) << bench->metrics();

    // Lowering the count drops the last soldiers at once.
    bench->change_count(3);
    EXPECT_EQ(bench->actors.size(), 3u);
    EXPECT_EQ(bench->world()->get_child_count(), 3);

    // With no results table open, Escape leaves for the sandbox. The scene change needs frames to
    // take effect, and the loop's settings are back after it.
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(2);
    EXPECT_EQ(scene(), qrv::labs::sandbox::SCENE_ID);
    EXPECT_EQ(loop->cap, 60);
    EXPECT_TRUE(loop->pacing);
    EXPECT_EQ(loop->vsync, 1);
}

TEST_F(BenchmarkTest, WithoutADisplayVerticalSyncIsLeftAlone) {
    loop->display = false;
    open();
    // Only vertical sync depends on the display; the frame cap is still lifted here and put back
    // on leaving.
    EXPECT_EQ(loop->vsync, 1);
    EXPECT_EQ(loop->cap, 0);
    tree().change_scene_to(qrv::labs::sandbox::SCENE_ID);
    frames(2);
    EXPECT_EQ(loop->cap, 60);
}

TEST_F(BenchmarkTest, AMeasurementWarmsUpMeasuresOnTheClockAndKeepsItsRecord) {
    open();
    bench->change_count(2);
    until_built();
    bench->start_measure(false);
    EXPECT_EQ(bench->run_mode, Mode::SINGLE);
    EXPECT_EQ(bench->phase, Phase::SETUP);
    step(1000);  // the frame after the setup is never measured
    EXPECT_EQ(bench->phase, Phase::WARMUP);
    // Warm-up lasts 2 s on the clock: 19 steps make 1900 ms, and the step after the checks reaches
    // 2000. The 1000 ms setup frame counts for nothing, or warm-up would have ended halfway
    // through.
    for (int i = 0; i < 19; ++i) step(100);
    EXPECT_EQ(bench->phase, Phase::WARMUP);
    EXPECT_NE(bench->status().find("Прогрев"), std::string::npos);
    step(100);
    ASSERT_EQ(bench->phase, Phase::MEASURE);
    // Set before the first measured frame, so all 50 samples carry the same values and the
    // averages come out at exactly 7 and 1000.
    loop->draw_calls = 7;
    loop->primitives = 1000;
    // 49 frames of 100 ms and one of 100 ms more: 50 samples, the slowest three at 120 ms.
    for (int i = 0; i < 47; ++i) step(100);
    EXPECT_NE(bench->status().find("Замер · 4.7 / 5 с"), std::string::npos) << bench->status();
    // The total goes from 4700 through 4820 and 4940 to 5060 ms. Only the last of these passes 5
    // s, so no record may exist before it.
    step(120);
    step(120);
    ASSERT_TRUE(bench->records.empty());
    step(120);
    ASSERT_EQ(bench->records.size(), 1u);
    const qrv::labs::BenchmarkRecord& r = bench->records[0];
    EXPECT_EQ(r.get_int("models"), 2);
    // The mean is 5060 / 50 = 101.2 ms, and the rate is 50 frames over 5.06 s, about 9.88 a
    // second.
    EXPECT_NEAR(*r.get_real("frame_ms"), (47 * 100.0 + 3 * 120.0) / 50, 1e-9);
    EXPECT_NEAR(*r.get_real("fps"), 50 * 1000.0 / (47 * 100.0 + 3 * 120.0), 1e-9);
    // The rank is 0.95 x 50 = 47.5, rounded up to 48. Sorted, the first 47 samples are 100 ms, so
    // the 48th is the first of 120.
    EXPECT_NEAR(*r.get_real("p95_ms"), 120.0, 1e-9);
    EXPECT_DOUBLE_EQ(*r.get_real("draw_calls"), 7.0);
    EXPECT_DOUBLE_EQ(*r.get_real("render_primitives"), 1000.0);
    EXPECT_EQ(r.get_int("body_triangles"), 1700);
    EXPECT_EQ(r.get_text("profile"), "Игровой рендер");
    EXPECT_EQ(r.get_int("model_triangles"), bench->actors[0]->triangle_count * 2);
    // The soldiers pose on the tree's own frame time (1/60 s here): 16 a second each.
    EXPECT_NEAR(*r.get_real("poses_per_frame"), 2 * 16.0 / 60, 0.05);
    EXPECT_EQ(r.get_int("buffer_width"), 70);
    EXPECT_EQ(r.get_int("buffer_height"), 63);
    EXPECT_EQ(bench->run_mode, Mode::IDLE);
    EXPECT_TRUE(bench->results_shown());
    EXPECT_EQ(bench->button("Results")->get_text(), "Результаты · 1");
    EXPECT_TRUE(std::filesystem::exists(results() / "latest.json"));
    EXPECT_TRUE(std::filesystem::exists(results() / "latest.csv"));

    bench->export_csv();
    EXPECT_EQ(clipboard->text, bench->csv_text());
    EXPECT_EQ(bench->export_status(), "CSV скопирован");

    // Cancel first closes the table, then leaves.
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(1);
    EXPECT_FALSE(bench->results_shown());
    EXPECT_EQ(scene(), Benchmark::SCENE_ID);

    // The next opening reads the run back.
    tree().change_scene_to(qrv::labs::sandbox::SCENE_ID);
    // The old scene is gone after these frames, so the record found by open() can only come from
    // the saved files.
    frames(2);
    open();
    EXPECT_EQ(bench->records.size(), 1u);
    EXPECT_EQ(bench->button("Results")->get_text(), "Результаты · 1");
}

TEST_F(BenchmarkTest, EveryWayARunStopsKeepsTheFinishedCases) {
    open();
    bench->change_count(0);
    struct Stop {
        const char* name;
        std::function<void(Benchmark&)> act;
        const char* status;
    };
    // Each entry stops a sweep in its own way, and only the window change has its own message. It
    // stands last, so no other way is tried after the resize.
    const std::vector<Stop> stops = {
        {"Стоп", [](Benchmark& b) { b.button("Stop")->pressed.emit(); }, "Замер остановлен"},
        {"preset", [](Benchmark& b) { b.button("Count1")->pressed.emit(); }, "Замер остановлен"},
        {"picker", [](Benchmark& b) { b.select_profile(1); }, "Замер остановлен"},
        {"focus", [](Benchmark& b) { b.notification(qrv::Node::NOTIFICATION_APPLICATION_FOCUS_OUT); },
         "Замер остановлен"},
        {"window", [this](Benchmark&) { root()->set_size({1100, 700}); }, "Размер окна изменён · запустите замер заново"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        until_built();
        bench->start_measure(true);
        ASSERT_EQ(bench->cases.size(), 7u);
        // The first case, 0 soldiers on an empty view, finishes; the second is under way.
        step(20);
        // After the setup frame the first case takes 20 warm-up and 50 measuring steps, so the
        // remaining 5 fall in the second case.
        for (int i = 0; i < 75; ++i) step(100);
        // Still one record on later passes, although the pass before left one behind: a new run
        // does not add to the old list.
        ASSERT_EQ(bench->records.size(), 1u);
        EXPECT_EQ(bench->records[0].get_int("models"), 0);
        EXPECT_EQ(bench->records[0].get_int("model_triangles"), 0);
        EXPECT_EQ(bench->records[0].get_int("buffer_width"), 0);
        EXPECT_EQ(bench->sweep_index, 1u);
        s.act(*bench);
        EXPECT_EQ(bench->run_mode, Mode::IDLE);
        EXPECT_EQ(bench->phase, Phase::NONE);
        EXPECT_EQ(bench->status(), s.status);
        EXPECT_EQ(bench->records.size(), 1u);
        EXPECT_FALSE(bench->button("Measure")->is_disabled());
        // Back to no soldiers, so that until_built() in the next pass has nothing to wait for,
        // whatever count the stopped run left.
        bench->change_count(0);
    }
}

TEST(BenchmarkMath, NearestRankPercentileAndTheCasesOfEachRun) {
    EXPECT_DOUBLE_EQ(Benchmark::percentile95({7.5}), 7.5);
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    // The samples go in from 100 down to 1, so the answer is right only if they are ranked by
    // value and not by arrival.
    EXPECT_DOUBLE_EQ(Benchmark::percentile95(hundred), 95.0);
    std::vector<double> twenty(20, 1.0);
    // Rank 0.95 x 20 = 19 is still a 1.0. A rank one too high would pick the single 9.0.
    twenty[19] = 9.0;
    EXPECT_DOUBLE_EQ(Benchmark::percentile95(twenty), 1.0);

    using M = qrv::models::ModelCatalog::Model;
    using C = Benchmark::Case;
    EXPECT_EQ(Benchmark::cases_for(Mode::SINGLE, 25, M::GERMAN), (std::vector<C>{C{25, M::GERMAN}}));
    // The sweep runs from 0 to 200 soldiers whatever count is passed in; only the model is taken
    // from the caller.
    const std::vector<C> sweep = Benchmark::cases_for(Mode::SWEEP, 25, M::RUSSIAN);
    ASSERT_EQ(sweep.size(), 7u);
    EXPECT_EQ(sweep.front(), (C{0, M::RUSSIAN}));
    EXPECT_EQ(sweep.back(), (C{200, M::RUSSIAN}));
    const std::vector<C> comparison = Benchmark::cases_for(Mode::COMPARISON, 25, M::RUSSIAN);
    // Each count starts one model further on, wrapping after the third: 0, 1, 2, then 1, 2, 0,
    // then 2, 0, 1, then 0, 1, 2 again. No model comes first at every count.
    const std::vector<C> expected = {{10, M(0)},  {10, M(1)},  {10, M(2)},  {50, M(1)},  {50, M(2)},  {50, M(0)},
                                     {100, M(2)}, {100, M(0)}, {100, M(1)}, {200, M(0)}, {200, M(1)}, {200, M(2)}};
    EXPECT_EQ(comparison, expected);
}

TEST(BenchmarkReport, OrdersRowsAndNeverFormatsAMissingField) {
    using qrv::labs::BenchmarkRecord;
    auto record = [](int models, int body, bool with_fps) {
        BenchmarkRecord r;
        EXPECT_TRUE(r.set("models", int64_t(models)));
        EXPECT_TRUE(r.set("body_triangles", int64_t(body)));
        if (with_fps) { EXPECT_TRUE(r.set("fps", 59.94)); }
        EXPECT_TRUE(r.set("profile", "Игровой рендер"));
        return r;
    };
    const std::string empty = Benchmark::report_text({}, {}, {});
    EXPECT_NE(empty.find("Запустите одиночный замер или автопрогон."), std::string::npos);
    // The rows go in as 50, 10 with 1700 and 10 with 2020, and must come out in the reverse order,
    // so input order cannot pass for sorting.
    const std::string t = Benchmark::report_text(
        {}, {record(50, 1700, true), record(10, 1700, false), record(10, 2020, true)}, {});
    const size_t german = t.find("[cell expand=1]2020[/cell]");
    // Both cells are searched together because a lone 10 would also match the row with 2020
    // triangles.
    const size_t british10 = t.find("[cell expand=1]10[/cell][cell expand=1]1700[/cell]");
    const size_t fifty = t.find("[cell expand=1]50[/cell]");
    ASSERT_NE(german, std::string::npos);
    ASSERT_NE(british10, std::string::npos);
    EXPECT_LT(german, british10);
    EXPECT_LT(british10, fifty);
    EXPECT_NE(t.find("[cell expand=1]59.9[/cell]"), std::string::npos);
    // The record without fps must give a dash here, not a zero.
    EXPECT_NE(t.find("[cell expand=1]—[/cell]"), std::string::npos);
    EXPECT_NE(t.find("Игровой рендер · — · — поз/с"), std::string::npos) << t;
}

}  // namespace
}  // namespace labs_test
