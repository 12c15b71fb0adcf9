/*
 * Each callback first adds a line such as "ready A" to the log and then calls an optional hook, so
 * a test can act from inside a callback and find its own entries after the callback's line.
 */
#pragma once
// A node that writes its callbacks into a shared log, for order tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/input_event.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv::test {

using Log = std::vector<std::string>;

// The log is borrowed and must outlive the node, which may still write "exit" while its tree is
// destroyed.
class Probe : public Node {
  public:
    Probe(std::string name, Log* log, std::string filter = "")
        : Node(std::move(name)), log_(log), filter_(filter) {}

    std::function<void(Probe&)> on_ready, on_process, on_physics;
    std::function<void(Probe&, InputEvent&)> on_input;

  protected:
    void _enter_tree() override { note("enter"); }
    void _exit_tree() override { note("exit"); }
    void _ready() override {
        note("ready");
        if (on_ready) on_ready(*this);
    }
    void _process(double) override {
        note("process");
        if (on_process) on_process(*this);
    }
    void _physics_process(double) override {
        note("physics");
        if (on_physics) on_physics(*this);
    }
    void _input(InputEvent& e) override { input("input", e); }
    void _unhandled_key_input(InputEvent& e) override { input("key", e); }
    void _unhandled_input(InputEvent& e) override { input("unhandled", e); }

  private:
    // The three input callbacks share one hook, which is not told the stage; the log alone shows
    // it.
    void input(const char* stage, InputEvent& e) {
        note(stage);
        if (on_input) on_input(*this, e);
    }
    // Only the callbacks named in the filter (all when empty) are logged.
    void note(const std::string& what) {
        // Padding with spaces makes whole words match at either end of the filter. A word that
        // names no callback, such as "none", silences the probe.
        if (filter_.empty() || (" " + filter_ + " ").find(" " + what + " ") != std::string::npos)
            log_->push_back(what + " " + get_name());
    }
    Log* log_;
    std::string filter_;
};

}  // namespace qrv::test
