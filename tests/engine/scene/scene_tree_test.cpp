/*
 * Drives a SceneTree by hand, one process_frame or push_input at a time, and checks what runs, in
 * which order and how often. Most tests hang Probe nodes under the root and let them append lines
 * such as "physics A" to one shared Log, so a whole frame is compared as a single list. Within a
 * frame the physics steps come first, then the process walk, then queued frees. Groups, timers,
 * pause state and the physics accumulator live in the tree and carry over between frames, so the
 * order of frames inside a test matters.
 */
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene_tree_timer.h"
#include "engine/scene/timer.h"
#include "probe.h"

using namespace qrv;
using test::Log;
using test::Probe;

namespace {

// As long as the fixed physics step. On a tree with an empty accumulator, process_frame(STEP) runs
// exactly one physics step, so a log holds one physics line for a node.
constexpr double STEP = 1.0 / 60.0;

// gtest builds a new fixture for each TEST_F, so accumulator, frame counters and groups start
// fresh in each test.
struct TreeFixture : ::testing::Test {
    Log log;  // before the tree: nodes log while the tree goes
    SceneTree tree;
    // The parent owns the probe and the returned pointer is borrowed: it dangles once the node is
    // freed. The filter picks the stages that get logged. A hook such as on_process still runs
    // under "none", which the group walk test relies on.
    Probe* add(Node* parent, const std::string& name, const std::string& filter = "process physics") {
        return parent->add_child(std::make_unique<Probe>(name, &log, filter));
    }
    Node* root() { return tree.get_root(); }
};

}  // namespace

TEST_F(TreeFixture, FrameRunsPhysicsThenProcessInTreeOrderWithPriorities) {
    Probe* a = add(root(), "A");
    add(a, "A1");
    Probe* b = add(root(), "B");
    Probe* early = add(b, "Early");
    // Changes the process order alone: Early still comes last in the physics walk but first in the
    // process walk.
    early->set_process_priority(-1);
    Probe* off = add(root(), "Off");
    // Both flags are cleared, so no line from Off may appear in either walk.
    off->set_process(false);
    off->set_physics_process(false);
    tree.process_frame(STEP);
    EXPECT_EQ(log, (Log{"physics A", "physics A1", "physics B", "physics Early", "process Early", "process A",
                        "process A1", "process B"}));
}

// After the first frame the lists are only patched: each frame below must still walk by priority,
// then tree order, exactly as a fresh tree would.
TEST_F(TreeFixture, WalkOrderHoldsAsNodesComeGoAndChangeBetweenFrames) {
    Probe* a = add(root(), "A", "physics");
    Probe* b = add(root(), "B", "physics");
    add(a, "A1", "physics");
    Probe* a2 = add(a, "A2", "physics");
    // Clears the log before the frame, so the returned copy holds that frame alone.
    auto frame = [&] {
        log.clear();
        tree.process_frame(STEP);
        return log;
    };
    EXPECT_EQ(frame(), (Log{"physics A", "physics A1", "physics A2", "physics B"}));

    // A node slipped in as a first child, a deep one, and a whole subtree appended.
    Probe* a0 = a->add_child(std::make_unique<Probe>("A0", &log, "physics"));
    // add_child appends, so A0 becomes the first child only through this move. The walk has to
    // follow a reorder as well as an insertion.
    a->move_child(a0, 0);
    add(a2, "A2x", "physics");
    // Built with its child before it joins the tree, so both nodes enter in one add_child call.
    auto c = std::make_unique<Probe>("C", &log, "physics");
    c->add_child(std::make_unique<Probe>("C1", &log, "physics"));
    Probe* c_node = root()->add_child(std::move(c));
    EXPECT_EQ(frame(), (Log{"physics A", "physics A0", "physics A1", "physics A2", "physics A2x", "physics B",
                            "physics C", "physics C1"}));

    // One leaves, one stops, one is first by priority, one moves under another parent.
    std::unique_ptr<Node> gone = a->remove_child(a0);
    b->set_physics_process(false);
    // A priority orders the node itself, not its subtree: C runs first at -1, while C1 stays at 0
    // and waits for its place in tree order, after A1.
    c_node->set_physics_process_priority(-1);
    // A2 lands behind C1 as the last child of C and brings A2x along, which puts the two at the
    // end of the expected list.
    ASSERT_TRUE(a2->reparent(c_node));
    EXPECT_EQ(frame(), (Log{"physics C", "physics A", "physics A1", "physics C1", "physics A2", "physics A2x"}));
}

TEST_F(TreeFixture, FixedStepsAndInterpolationFractionFollowTheAccumulator) {
    int steps = 0;
    // Counts real calls, so the getter checked below is compared with steps that did run. The step
    // length stays STEP whatever the frame length is.
    tree.add_physics_server_step([&](double dt) {
        EXPECT_DOUBLE_EQ(dt, STEP);
        ++steps;
    });
    // The rows are not independent: they run in order on one tree and the accumulator carries
    // over. For example, 1.25 steps run one and leave 0.25, then 0.75 completes the next and
    // leaves 0. Inserting a row shifts the expectations of those after it. Negative and NaN frame
    // times add nothing.
    struct Case {
        double frame;
        int steps;
        double fraction;
    };
    // Exactly one step per 1/60 frame despite rounding; halves accumulate; a stall is capped at 8
    // steps and its surplus dropped, keeping only the fraction.
    const Case cases[] = {
        {STEP, 1, 0.0},         {STEP, 1, 0.0},        {STEP / 2, 0, 0.5}, {STEP / 2, 1, 0.0},
        {STEP * 1.25, 1, 0.25}, {STEP * 0.75, 1, 0.0}, {0.0, 0, 0.0},      {STEP * 30.5, 8, 0.5},
        {STEP / 2, 1, 0.0},     {-1.0, 0, 0.0},        {NAN, 0, 0.0},
    };
    int i = 0;
    for (const Case& c : cases) {
        steps = 0;
        tree.process_frame(c.frame);
        EXPECT_EQ(steps, c.steps) << "frame " << i;
        EXPECT_EQ(tree.get_physics_steps_last_frame(), c.steps) << "frame " << i;
        // A tolerance is needed because the fraction comes from repeated sums of 1/60, which has
        // no exact binary form.
        EXPECT_NEAR(tree.get_physics_interpolation_fraction(), c.fraction, 1e-6) << "frame " << i;
        ++i;
    }
}

TEST_F(TreeFixture, QueueFreeDuringAGroupWalkTakesEffectAtTheEndOfTheFrame) {
    std::vector<Probe*> members;
    for (const char* n : {"G1", "G2", "G3", "G4"}) {
        members.push_back(add(root(), n, "none"));
        members.back()->add_to_group("squad");
    }
    // The ids are taken before the frame because the pointers dangle afterwards. ObjectDB::get
    // gives null for the id of a freed object, so it can be asked about dead nodes.
    ObjectId g1 = members[0]->get_instance_id(), g3 = members[2]->get_instance_id();
    std::vector<std::string> visited;
    bool alive_at_walk_end = false;
    // The walk starts from G2's process hook, so it runs in the middle of a frame, before queued
    // frees are carried out.
    members[1]->on_process = [&](Probe&) {
        tree.call_group("squad", [&](Node* n) {
            visited.push_back(n->get_name());
            // G1 queues itself while it is being visited, and G2 queues G3 before G3's turn. Both
            // cases must leave the walk complete.
            if (n->get_name() == "G1") n->queue_free();
            if (n->get_name() == "G2") members[2]->queue_free();
        });
        // Has to be read inside the hook: by the time process_frame returns, both nodes are gone.
        alive_at_walk_end = ObjectDB::get(g1) && ObjectDB::get(g3);
    };
    tree.process_frame(STEP);
    EXPECT_EQ(visited, (std::vector<std::string>{"G1", "G2", "G3", "G4"}));
    EXPECT_TRUE(alive_at_walk_end);
    EXPECT_EQ(ObjectDB::get(g1), nullptr);
    EXPECT_EQ(ObjectDB::get(g3), nullptr);
    // Freed nodes must leave the group as well, or this list would hold dangling pointers.
    std::vector<Node*> left = tree.get_nodes_in_group("squad");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->get_name(), "G2");
    EXPECT_EQ(left[1]->get_name(), "G4");
}

TEST_F(TreeFixture, NodesFreedOutrightDuringWalksAreSkipped) {
    Probe* killer = add(root(), "Killer", "process");
    Probe* holder = add(root(), "Holder", "process");
    add(holder, "Victim", "process");
    add(root(), "After", "process");
    // Killer comes first in tree order, so Victim is still due in the same walk when it dies.
    // remove_child hands back ownership, and ignoring the result destroys the node at once, unlike
    // queue_free.
    killer->on_process = [&](Probe&) {
        if (Node* v = holder->get_node_or_null("Victim")) holder->remove_child(v);  // dropped: freed now
    };
    tree.process_frame(STEP);
    EXPECT_EQ(log, (Log{"process Killer", "process Holder", "process After"}));

    std::vector<std::string> visited;
    add(root(), "First", "none")->add_to_group("walk");
    add(root(), "Second", "none")->add_to_group("walk");
    // The same rule for a group walk: Second is destroyed during First's visit, so the callback
    // must not be given its pointer.
    tree.call_group("walk", [&](Node* n) {
        visited.push_back(n->get_name());
        if (n->get_name() == "First") root()->remove_child(root()->get_node("Second"));
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"First"}));
}

TEST_F(TreeFixture, DeferredSetsApplyAfterThePhysicsStepAndCallsAtTheEndOfTheFrame) {
    Probe* body = add(root(), "Body");
    // Tells by its text whether the deferred set was already applied during the step. A plain
    // "world step" means the metadata was still unset while the server ran.
    tree.add_physics_server_step(
        [&](double) { log.push_back(body->has_meta("down") ? "world step sees the set" : "world step"); });
    body->on_physics = [&](Probe& self) {
        // The "metadata/" prefix routes the set to the meta entry "down", which get_meta reads
        // back below.
        self.set_deferred("metadata/down", true);
        self.set_deferred_after_physics([&] { log.push_back("layer change"); });
        self.call_deferred([&] { log.push_back("deferred from physics"); });
    };
    body->on_process = [&](Probe& self) {
        self.call_deferred([&] { log.push_back("deferred from process"); });
        // This frame's physics step is over by now, so the set misses it and shows up in the
        // second frame, after "world step" and before "process Body".
        tree.set_deferred_after_physics([&] { log.push_back("set from process"); });
    };
    tree.process_frame(STEP);
    // Calls deferred during physics run before the process walk, and those deferred during process
    // run after it.
    EXPECT_EQ(log, (Log{"physics Body", "world step", "layer change", "deferred from physics", "process Body",
                        "deferred from process"}));
    EXPECT_EQ(body->get_meta("down"), Variant(true));
    // Without this the server callback would log "world step sees the set" in the second frame,
    // because the entry would still be there from the first.
    body->remove_meta("down");
    log.clear();
    // The hooks would queue the same work again and hide which frame the leftover set came from.
    body->on_process = nullptr;
    body->on_physics = nullptr;
    tree.process_frame(STEP);
    EXPECT_EQ(log, (Log{"physics Body", "world step", "set from process", "process Body"}))
        << "a set asked for outside a step waits for the next one";

    // A call bound to a node that is freed first is dropped; an unbound one runs.
    log.clear();
    body->call_deferred([&] { log.push_back("bound"); });
    tree.call_deferred([&] { log.push_back("unbound"); });
    // The returned owner is dropped, so body is destroyed while its call is still queued.
    root()->remove_child(body);
    // A zero-length frame flushes deferred calls but runs no physics step. That matters here: the
    // server callback reads body, which no longer exists.
    tree.process_frame(0.0);
    EXPECT_EQ(log, (Log{"unbound"}));
}

TEST_F(TreeFixture, GroupsListInTreeOrderAfterMovesAndReparenting) {
    Probe* left = add(root(), "Left", "none");
    Probe* right = add(root(), "Right", "none");
    Probe* x = add(left, "X", "none");
    Probe* y = add(right, "Y", "none");
    Probe* z = add(right, "Z", "none");
    // The nodes join in reverse tree order, so a group that listed its members by joining time
    // would give "ZYX" and fail the first check.
    for (Node* n : {z, y, x})
        n->add_to_group("g");
    auto names = [&] {
        std::string s;
        for (Node* n : tree.get_nodes_in_group("g"))
            s += n->get_name();
        return s;
    };
    EXPECT_EQ(names(), "XYZ");
    right->move_child(z, 0);
    EXPECT_EQ(names(), "XZY");
    // Moves a parent whose members did not move themselves: Right now stands before Left, so its Z
    // and Y come before X.
    root()->move_child(right, 0);
    EXPECT_EQ(names(), "ZYX");
    ASSERT_TRUE(x->reparent(right));
    EXPECT_EQ(names(), "ZYX") << "appended as Right's last child";
    // Right keeps Z and X, and Left, now the second branch, gets Y.
    ASSERT_TRUE(y->reparent(left));
    EXPECT_EQ(names(), "ZXY");
    EXPECT_EQ(tree.get_first_node_in_group("g"), z);
    z->remove_from_group("g");
    EXPECT_EQ(names(), "XY");
    root()->remove_child(left);  // dropped: Y leaves with it
    EXPECT_EQ(names(), "X");
    // A node cannot become its own parent; the call reports failure by returning false.
    EXPECT_FALSE(x->reparent(x));
}

TEST_F(TreeFixture, GroupsKeepTreeOrderAsMembersLeaveAndJoinAmongOtherNodes) {
    Probe* left = add(root(), "Left", "none");
    Probe* right = add(root(), "Right", "none");
    std::vector<Probe*> members;
    for (const char* name : {"P", "Q", "R"}) members.push_back(add(left, name, "none"));
    for (const char* name : {"S", "T"}) members.push_back(add(right, name, "none"));
    for (auto it = members.rbegin(); it != members.rend(); ++it) (*it)->add_to_group("g");
    // Appends the member count to the names, so the list and the separate count are checked
    // against each other.
    auto names = [&] {
        std::string s;
        for (Node* n : tree.get_nodes_in_group("g")) s += n->get_name();
        return s + ":" + std::to_string(tree.get_node_count_in_group("g"));
    };
    EXPECT_EQ(names(), "PQRST:5");
    // Leaving from the middle, with other nodes coming and going around them.
    std::unique_ptr<Node> q = left->remove_child(members[1]);
    // Is not in the group, and neither the list nor the count may change because of it.
    add(root(), "Stranger", "none");
    members[3]->remove_from_group("g");
    EXPECT_EQ(names(), "PRT:3");
    // A newcomer between the rest, and the one that left back at the front.
    Probe* u = add(right, "U", "none");
    // Places U before T in the tree before it joins the group, so joining has to insert it between
    // R and T instead of appending.
    right->move_child(u, 0);
    u->add_to_group("g");
    // Q was kept alive by its unique_ptr and still belongs to the group: re-entering the tree
    // lists it again without another add_to_group.
    Node* back = left->add_child(std::move(q));
    left->move_child(back, 0);
    EXPECT_EQ(names(), "QPRUT:5");
    EXPECT_EQ(tree.get_first_node_in_group("g"), back);
}

TEST_F(TreeFixture, PauseModesTable) {
    // Modes of a parent and its child, and whether the child is expected to run. The parent counts
    // only when the child inherits: a child set to ALWAYS runs under a DISABLED parent. INHERIT
    // all the way up behaves like PAUSABLE.
    struct Case {
        bool paused;
        ProcessMode parent;
        ProcessMode child;
        bool runs;
    };
    using M = ProcessMode;
    const Case cases[] = {
        {false, M::INHERIT, M::INHERIT, true},      {true, M::INHERIT, M::INHERIT, false},
        {false, M::INHERIT, M::PAUSABLE, true},     {true, M::INHERIT, M::PAUSABLE, false},
        {false, M::INHERIT, M::WHEN_PAUSED, false}, {true, M::INHERIT, M::WHEN_PAUSED, true},
        {false, M::INHERIT, M::ALWAYS, true},       {true, M::INHERIT, M::ALWAYS, true},
        {false, M::INHERIT, M::DISABLED, false},    {true, M::INHERIT, M::DISABLED, false},
        {true, M::ALWAYS, M::INHERIT, true},        {false, M::WHEN_PAUSED, M::INHERIT, false},
        {true, M::WHEN_PAUSED, M::INHERIT, true},   {true, M::DISABLED, M::ALWAYS, true},
        {false, M::DISABLED, M::INHERIT, false},    {true, M::ALWAYS, M::PAUSABLE, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each row gets its own log and tree, so pause state and modes cannot leak between rows.
        // The log is declared first because it must outlive the nodes that write to it.
        Log l;
        SceneTree t;
        auto* parent = t.get_root()->add_child(std::make_unique<Probe>("P", &l, "none"));
        auto* child = parent->add_child(std::make_unique<Probe>("C", &l, "process physics input"));
        parent->set_process_mode(c.parent);
        child->set_process_mode(c.child);
        t.set_pause(c.paused);
        t.process_frame(STEP);
        // Input is delivered at once, outside the frame, so "input C" comes last. A node that may
        // not process gets no input either.
        t.push_input(InputEventKey::make(Key::A, true));
        Log expect = c.runs ? Log{"physics C", "process C", "input C"} : Log{};
        EXPECT_EQ(l, expect) << "case " << i;
        EXPECT_EQ(child->can_process(), c.runs) << "case " << i;
        ++i;
    }
}

TEST_F(TreeFixture, PauseSendsNoticesToNodesWhoseProcessingChanges) {
    // Records just the two pause notices, so that other notifications a node receives do not
    // disturb the comparison.
    struct Watch : Node {
        std::vector<int> notes;
        using Node::Node;
        void _notification(int what) override {
            if (what == NOTIFICATION_PAUSED || what == NOTIFICATION_UNPAUSED) notes.push_back(what);
        }
    };
    auto* pausable = root()->add_child(std::make_unique<Watch>("P"));
    auto* always = root()->add_child(std::make_unique<Watch>("A"));
    // This node runs in both states, so neither switch changes anything for it and it must get no
    // notice.
    always->set_process_mode(ProcessMode::ALWAYS);
    tree.set_pause(true);
    tree.set_pause(false);
    EXPECT_EQ(pausable->notes, (std::vector<int>{Node::NOTIFICATION_PAUSED, Node::NOTIFICATION_UNPAUSED}));
    EXPECT_TRUE(always->notes.empty());
}

// A stage passes through all interested nodes, in reverse tree order, before the next begins:
// input, gui, key, unhandled. Handling the event ends the delivery on the spot.
TEST_F(TreeFixture, InputStagesRunDeepestLastFirstUntilHandled) {
    Probe* a = add(root(), "A", "input key unhandled");
    add(a, "A1", "input key unhandled");
    add(root(), "B", "input key unhandled");
    // Returning false leaves the event unhandled, so it goes on to the later stages.
    tree.set_gui_input_handler([&](InputEvent&) {
        log.push_back("gui");
        return false;
    });
    EXPECT_FALSE(tree.push_input(InputEventKey::make(Key::ESCAPE, true)));
    EXPECT_EQ(log, (Log{"input B", "input A1", "input A", "gui", "key B", "key A1", "key A", "unhandled B",
                        "unhandled A1", "unhandled A"}));

    log.clear();
    tree.push_input(InputEventMouseButton::make(MouseButton::LEFT, true, {3, 4}));
    EXPECT_EQ(log,
              (Log{"input B", "input A1", "input A", "gui", "unhandled B", "unhandled A1", "unhandled A"}))
        << "only key events reach the unhandled key stage";

    struct Case {
        std::string handler;  // the logged line whose handler marks the event handled
        size_t seen;          // how many lines the event reached
    };
    // The counts follow from the full order above. "key A1" is the sixth line: three input lines,
    // gui, key B, key A1. "unhandled A" is the tenth and last, so there the event reaches
    // everyone.
    const Case cases[] = {{"input B", 1}, {"input A", 3}, {"gui", 4}, {"key A1", 6}, {"unhandled A", 10}};
    for (const Case& c : cases) {
        log.clear();
        // The comparison with log.back() works because a probe logs its line before it calls the
        // hook: the last line then names the current node and stage. The hooks refer to the
        // current row, so they are installed anew for each one.
        for (Node* n : {root()->get_node("A"), root()->get_node("A/A1"), root()->get_node("B")})
            static_cast<Probe*>(n)->on_input = [&](Probe&, InputEvent&) {
                if (log.back() == c.handler) tree.set_input_as_handled();
            };
        // The gui stage marks the event by its return value, not through set_input_as_handled.
        tree.set_gui_input_handler([&](InputEvent&) {
            log.push_back("gui");
            return c.handler == "gui";
        });
        bool handled = tree.push_input(InputEventKey::make(Key::ESCAPE, true));
        // Together with the check of the last line, this shows that delivery stopped right at the
        // handler and did not finish the stage.
        EXPECT_EQ(log.size(), c.seen) << c.handler;
        EXPECT_TRUE(handled) << c.handler;
        EXPECT_EQ(log.back(), c.handler);
    }
}

TEST_F(TreeFixture, TimersFireOnceAtTheirTimeAndRespectPause) {
    // 0.0625 is four frames of 1/64 s, and both numbers are exact in binary, so the timer ends on
    // the fourth frame without rounding doubt.
    auto plain = tree.create_timer(0.0625);
    auto pausable = tree.create_timer(0.0625, /*process_always=*/false);
    // The extra nanosecond puts the end just past three steps, so the fourth step fires it however
    // the sums of STEP round.
    auto physics = tree.create_timer(3 * STEP + 1e-9, true, /*process_in_physics=*/true);
    std::vector<std::string> fired;
    // The counters are read inside the handlers and start at 0, so "plain@3" means the fourth
    // frame.
    plain->timeout.connect([&] { fired.push_back("plain@" + std::to_string(tree.get_process_frames())); });
    pausable->timeout.connect(
        [&] { fired.push_back("pausable@" + std::to_string(tree.get_process_frames())); });
    physics->timeout.connect(
        [&] { fired.push_back("physics@" + std::to_string(tree.get_physics_frames())); });
    tree.set_pause(true);
    for (int i = 0; i < 6; ++i)
        tree.process_frame(1.0 / 64);
    tree.set_pause(false);
    for (int i = 0; i < 6; ++i)
        tree.process_frame(1.0 / 64);
    // plain: 4 frames of 1/64 s (index 3); physics: the 4th step, as 3 are not quite enough (steps
    // run in frames 1, 2, 3, 4); pausable counts only unpaused frames: the 4th of them (index 9).
    EXPECT_EQ(fired, (std::vector<std::string>{"plain@3", "physics@3", "pausable@9"}));
    EXPECT_TRUE(plain->has_fired());
    // Eight more frames passed after it fired; the time left stays at 0 and does not go negative.
    EXPECT_DOUBLE_EQ(plain->get_time_left(), 0.0);
}

TEST_F(TreeFixture, TimerNodeRepeatsOrFiresOnceAndStopsWithItsNode) {
    struct Case {
        bool one_shot;
        Timer::ProcessCallback callback;
        int frames;
        int timeouts;
    };
    // 0.1 s wait; frames of 1/64 s: 0.1 s passes in the 7th frame, 0.2 s in the 13th.
    const Case cases[] = {
        {true, Timer::ProcessCallback::IDLE, 20, 1},
        {false, Timer::ProcessCallback::IDLE, 13, 2},
        {false, Timer::ProcessCallback::IDLE, 12, 1},
        {false, Timer::ProcessCallback::PHYSICS, 22, 3},  // 22 frames hold 20 physics steps: 0.33 s
    };
    for (const Case& c : cases) {
        SceneTree t;
        auto* timer = t.get_root()->add_child(std::make_unique<Timer>());
        int timeouts = 0;
        timer->timeout.connect([&] { ++timeouts; });
        timer->set_wait_time(0.1);
        timer->set_one_shot(c.one_shot);
        timer->set_process_callback(c.callback);
        timer->start();
        for (int i = 0; i < c.frames; ++i)
            t.process_frame(1.0 / 64);
        EXPECT_EQ(timeouts, c.timeouts) << c.one_shot << " " << int(c.callback) << " " << c.frames;
        // A one-shot timer stops itself after firing, while a repeating one is still running when
        // the frames end.
        EXPECT_EQ(timer->is_stopped(), c.one_shot);
    }

    auto* timer = root()->add_child(std::make_unique<Timer>());
    int timeouts = 0;
    timer->timeout.connect([&] { ++timeouts; });
    timer->set_autostart(true);  // too late: it is ready already
    timer->start(0.05);
    // This is the pause of the whole tree; the set_paused call further down holds this one timer
    // while the tree runs. Each must be enough to stop the countdown.
    tree.set_pause(true);
    for (int i = 0; i < 10; ++i)
        tree.process_frame(1.0 / 64);
    EXPECT_EQ(timeouts, 0) << "pausable: held by the pause";
    EXPECT_DOUBLE_EQ(timer->get_time_left(), 0.05);
    tree.set_pause(false);
    timer->set_paused(true);
    for (int i = 0; i < 10; ++i)
        tree.process_frame(1.0 / 64);
    EXPECT_EQ(timeouts, 0);
    timer->set_paused(false);
    // Four frames make 0.0625 s: three (0.046875 s) would not reach 0.05 s, and four are too few
    // for a second timeout.
    for (int i = 0; i < 4; ++i)
        tree.process_frame(1.0 / 64);
    EXPECT_EQ(timeouts, 1);
}

TEST(SceneTreeClock, InjectedClockAndTimeScale) {
    double now = 12.5;
    SceneTree tree;
    // The clock counts in seconds, so 12.5 reads as 12500 ms. It refers to the local variable, so
    // assigning now moves the tree's time.
    tree.set_clock([&] { return now; });
    EXPECT_EQ(tree.get_ticks_msec(), 12500u);
    now = NAN;
    EXPECT_EQ(tree.get_ticks_msec(), 0u) << "a broken clock reads as 0, not as garbage";

    // Time scale slows callbacks and timers, not the count of physics steps.
    double physics_delta = 0.0;
    // The delta is read while the step is running, when it holds the scaled step length.
    tree.physics_frame.connect([&] { physics_delta = tree.get_physics_process_delta_time(); });
    auto timer = tree.create_timer(0.5);
    auto unscaled = tree.create_timer(0.5, true, false, /*ignore_time_scale=*/true);
    tree.set_time_scale(0.5);
    for (int i = 0; i < 32; ++i)
        tree.process_frame(1.0 / 64);  // 0.5 s of frames
    // Half a second at 60 steps a second: the scale does not enter into the count.
    EXPECT_EQ(tree.get_physics_frames(), 30u);
    EXPECT_DOUBLE_EQ(physics_delta, 0.5 / 60.0);
    EXPECT_DOUBLE_EQ(tree.get_process_delta_time(), 0.5 / 64);
    EXPECT_TRUE(unscaled->has_fired());
    EXPECT_FALSE(timer->has_fired());
    // 32 frames of 1/64 s at half speed take 0.25 s off the 0.5 s.
    EXPECT_NEAR(timer->get_time_left(), 0.25, 1e-9);
}
