/*
 * Builds a fresh scene tree for each test, with a settings file of its own, and hangs model
 * soldiers under a "Level" node. The add and make helpers create an owner node, put the art under
 * it, hand over the settings pointer and then run setup, in that order. The art borrows settings_
 * as a raw pointer, so TearDown frees the tree while the settings still exist.
 */
#pragma once
// A level inside a scene tree with its own settings store, drawn on the null device or on the
// shared offscreen GL context, and model soldiers made inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "engine/render/node2d.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/models/live_soldier.h"
#include "game/shell/settings.h"

namespace qrv::test {

// A soldier whose model is the real one with a cut made to it.
class CutSoldier : public models::live_soldier {
  public:
    // Must be set before the model is asked for: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(ModelScene&)> cut;
    // Applies the cut to a copy, so the ModelScene object that load_model returned keeps its own
    // members. A failed load is passed on as null, without running the cut.
    ModelSceneRef model_scene() override {
        const ModelSceneRef real = load_model(MODEL);
        if (!real) return real;
        auto copy = std::make_shared<ModelScene>(*real);
        cut(*copy);
        return copy;
    }
};

class ModelSoldierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes running at the same time off each
        // other's settings file.
        file_ = std::filesystem::temp_directory_path() /
                ("qrv_models_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg");
        std::filesystem::remove(file_);
        settings_ = std::make_unique<shell::Settings>(file_);
        tree_ = std::make_unique<SceneTree>(std::make_unique<Viewport>("root"));
        tree_->get_root()->as_viewport()->set_size({64, 64});
        level_ = tree_->get_root()->make_child<Node2D>("Level");
        renderer_ = std::make_unique<Renderer>(null_, nullptr);
    }
    void TearDown() override {
        // Frees the whole tree, so level_ and every art pointer a test still holds dangle from
        // here on.
        tree_.reset();
        renderer_.reset();
        std::filesystem::remove(file_);
    }
    shell::Settings& settings() { return *settings_; }
    Node2D* level() { return level_; }
    // Drops the result of setup, so a test that depends on it has to check the art itself.
    template <class T = models::live_soldier>
    T* add(Vector2i frame = {244, 218}, double scale = 0.3096, int profile = models::live_soldier::PORT_STYLE,
           int margin = 0) {
        auto* owner = level_->make_child<Node2D>("Owner");
        auto* art = owner->make_child<T>();
        art->settings = settings_.get();
        (void)art->setup(frame, scale, profile, margin);
        return art;
    }
    models::live_soldier* make(Vector2i frame = {244, 218}, double scale = 0.3096,
                               int profile = models::live_soldier::PORT_STYLE, int margin = 0) {
        return add(frame, scale, profile, margin);
    }
    models::live_soldier* make_with(std::function<void(ModelScene&)> cut) {
        auto* owner = level_->make_child<Node2D>("Owner");
        auto* art = owner->make_child<CutSoldier>();
        art->cut = std::move(cut);
        art->settings = settings_.get();
        (void)art->setup({244, 218}, 0.3096, models::live_soldier::PORT_STYLE);
        return art;
    }
    // Holds `unit` still at `at` (its own steps off) and gives it a fresh art, not yet configured.
    template <class T>
    T* still_art(Node2D* unit, Vector2 at) {
        unit->set_position(at);
        unit->set_physics_process(false);
        unit->set_process(false);
        auto* art = unit->make_child<T>();
        art->settings = settings_.get();
        return art;
    }
    void frame() { renderer_->draw_frame(*tree_->get_root()->as_viewport()); }

    NullRenderDevice null_;
    std::filesystem::path file_;
    std::unique_ptr<shell::Settings> settings_;
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Renderer> renderer_;
    // Owned by tree_; this is only a shortcut to the node.
    Node2D* level_ = nullptr;
};

}  // namespace qrv::test
