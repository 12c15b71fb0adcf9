/*
 * Pins down the rules of Node: the order of lifecycle callbacks, unique sibling names, path lookup
 * and metadata. Lifecycle tests build trees of Probe nodes and compare the shared log with the
 * exact expected sequence. The naming tests need no tree; one replays thousands of random edits
 * and compares each resulting name with a slow reference written here. Nodes are handed over as
 * unique_ptr, so the raw pointers kept by the tests are borrowed from the parent.
 */
#include "engine/scene/node.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/random_number_generator.h"
#include "engine/scene/scene_tree.h"
#include "probe.h"

using namespace qrv;
using test::Log;
using test::Probe;

namespace {

// A(B(C, D), E), not yet in a tree.
std::unique_ptr<Probe> make_abcde(Log* log, const std::string& filter) {
    // The subtree is complete before it joins a tree, so no callback runs here and a single
    // add_child later triggers them all in one pass.
    auto a = std::make_unique<Probe>("A", log, filter);
    auto* b = a->add_child(std::make_unique<Probe>("B", log, filter));
    b->add_child(std::make_unique<Probe>("C", log, filter));
    b->add_child(std::make_unique<Probe>("D", log, filter));
    a->add_child(std::make_unique<Probe>("E", log, filter));
    return a;
}

}  // namespace

TEST(NodeLifecycle, EnterParentsFirstReadyChildrenFirstExitChildrenFirstLastChildFirst) {
    Log log;  // before the tree: nodes log while the tree goes
    std::vector<std::string> added, exited;
    SceneTree tree;
    // Connected before anything is added, so the list covers the whole subtree, parents first.
    tree.node_added.connect([&](Node* n) { added.push_back(n->get_name()); });

    Node* a = tree.get_root()->add_child(make_abcde(&log, "enter ready exit"));
    EXPECT_EQ(log, (Log{"enter A", "enter B", "enter C", "enter D", "enter E", "ready C", "ready D",
                        "ready B", "ready E", "ready A"}));
    EXPECT_EQ(added, (std::vector<std::string>{"A", "B", "C", "D", "E"}));

    log.clear();
    // Connects parents first, the reverse of the expected order, so the result cannot just mirror
    // the order of connection. n is captured by value because it changes with every round.
    for (Node* n : {a, a->get_node("B"), a->get_node("B/C"), a->get_node("B/D"), a->get_node("E")})
        n->tree_exited.connect([&, n] { exited.push_back(n->get_name()); });
    // Ownership comes back to the caller, which keeps the detached subtree alive for the checks
    // and for adding it again.
    std::unique_ptr<Node> taken = tree.get_root()->remove_child(a);
    ASSERT_EQ(taken.get(), a);
    EXPECT_EQ(log, (Log{"exit E", "exit D", "exit C", "exit B", "exit A"}));
    EXPECT_EQ(exited, (std::vector<std::string>{"E", "D", "C", "B", "A"}));
    EXPECT_FALSE(a->is_inside_tree());
    EXPECT_EQ(a->get_node("B/C")->get_tree(), nullptr);

    // Entering again repeats the enter notices but not _ready, unless asked for.
    log.clear();
    // Asks for one node only: D gets _ready a second time while its parents and siblings do not.
    static_cast<Probe*>(a->get_node("B/D"))->request_ready();
    tree.get_root()->add_child(std::move(taken));
    EXPECT_EQ(log, (Log{"enter A", "enter B", "enter C", "enter D", "enter E", "ready D"}));
}

TEST(NodeLifecycle, ChildAddedInReadyGetsReadyAtOnce) {
    Log log;  // before the tree: nodes log while the tree goes
    SceneTree tree;
    auto a = std::make_unique<Probe>("A", &log, "enter ready");
    // The probe logs "ready" before it calls this hook, hence "ready A" comes first. The new child
    // has finished entering and its own _ready by the time add_child returns.
    a->on_ready = [&](Probe& self) {
        self.add_child(std::make_unique<Probe>("FromReady", &log, "enter ready"));
        log.push_back("after add");
    };
    tree.get_root()->add_child(std::move(a));
    EXPECT_EQ(log, (Log{"enter A", "ready A", "enter FromReady", "ready FromReady", "after add"}));
}

TEST(NodeLifecycle, RemovalIsRefusedWhileTheParentWalksItsChildren) {
    Log log;  // before the tree: nodes log while the tree goes
    SceneTree tree;
    auto a = std::make_unique<Probe>("A", &log, "ready");
    auto* b = a->add_child(std::make_unique<Probe>("B", &log, "ready"));
    a->add_child(std::make_unique<Probe>("C", &log, "ready"));
    // B's _ready runs inside A's walk: removing its sibling would pull the list from under the walk.
    bool refused = false;
    b->on_ready = [&](Probe& self) {
        // remove_child reports a refusal by returning null. C stays in place, so "ready C" still
        // follows in the log.
        refused = self.get_parent()->remove_child(self.get_parent()->get_node("C")) == nullptr;
    };
    tree.get_root()->add_child(std::move(a));
    EXPECT_TRUE(refused);
    EXPECT_EQ(log, (Log{"ready B", "ready C", "ready A"}));
}

TEST(NodeNames, SiblingClashesGetASuffixAndPathCharactersAreReplaced) {
    struct Case {
        std::vector<std::string> wanted;
        std::vector<std::string> got;
    };
    // Counting starts from the number at the end of the wanted name, or from 1 without one, so a
    // second Enemy becomes Enemy2. Leading zeros keep their width, 009 to 010. An empty name
    // becomes Node.
    const Case cases[] = {
        {{"Enemy", "Enemy", "Enemy"}, {"Enemy", "Enemy2", "Enemy3"}},
        {{"Shot009", "Shot009"}, {"Shot009", "Shot010"}},
        {{"Unit7", "Unit7", "Unit8"}, {"Unit7", "Unit8", "Unit9"}},
        {{"a/b", "c:d.e", "x@y"}, {"a_b", "c_d_e", "x_y"}},
        {{"", ""}, {"Node", "Node2"}},
    };
    for (const Case& c : cases) {
        Node parent("P");
        std::vector<std::string> got;
        for (const auto& w : c.wanted)
            got.push_back(parent.add_child(std::make_unique<Node>(w))->get_name());
        EXPECT_EQ(got, c.got) << c.wanted.front();
    }

    // Renaming into a clash, and the same with the name index of a parent with many children.
    for (int count : {3, 100}) {
        Node parent("P");
        for (int i = 0; i < count; ++i)
            parent.add_child(std::make_unique<Node>("N"));
        Node* first = parent.get_child(0);
        Node* last = parent.get_child(-1);
        std::string last_name = "N";
        last_name += std::to_string(count);
        EXPECT_EQ(last->get_name(), last_name);
        // Its own current name does not count as taken: N up to the one before it are held by
        // others, so the search ends where it was, for example at N3 among three children.
        last->set_name("N");
        EXPECT_EQ(last->get_name(), last_name) << "taken by the first child";
        first->set_name("Leader");
        EXPECT_EQ(parent.get_node("Leader"), first);
        // The old name must leave the lookup together with the rename, or it would still block the
        // next one.
        EXPECT_EQ(parent.get_node_or_null("N"), nullptr);
        last->set_name("N");
        EXPECT_EQ(parent.get_node("N"), last);
        // The returned owner is dropped at once, which frees the node; first must not be used
        // after this.
        parent.remove_child(first);
        EXPECT_EQ(parent.get_node_or_null("Leader"), nullptr);
        // A freed serial is the lowest free one again, however crowded the parent.
        parent.remove_child(parent.get_node("N2"));
        EXPECT_EQ(parent.add_child(std::make_unique<Node>("N"))->get_name(), "N2");
        // The gap at N2 is filled again and last now holds plain N, so the next free serial is the
        // one last had at the start.
        EXPECT_EQ(parent.add_child(std::make_unique<Node>("N"))->get_name(), last_name + "") << count;
    }
}

namespace {

// The plain rule the crowded-parent shortcut must reproduce: keep the wanted name when no other
// sibling has it, else count up from its number (keeping a zero-padded width) to the first free one.
std::string reference_name(const Node& parent, const Node* self, const std::string& wanted) {
    // Collects the sibling names afresh on every call: slow, but with no state that could go
    // stale. self is left out so that a node may keep its own name.
    std::set<std::string> others;
    for (int i = 0; i < parent.get_child_count(); ++i)
        if (parent.get_child(i) != self) others.insert(parent.get_child(i)->get_name());
    auto taken = [&](const std::string& n) { return others.count(n) != 0; };
    if (!taken(wanted)) return wanted;
    // For a name made only of digits the search returns npos, and adding 1 wraps it to 0, so the
    // whole name is the number.
    size_t at = wanted.find_last_not_of("0123456789") + 1;
    std::string base = wanted.substr(0, at), digits = wanted.substr(at);
    uint64_t number = digits.empty() ? 1 : std::stoull(digits);
    // Only a leading zero asks for padding: Shot009 has width 3, while Unit40 has none and simply
    // goes on to Unit41.
    size_t width = !digits.empty() && digits[0] == '0' ? digits.size() : 0;
    for (;;) {
        std::string n = std::to_string(++number);
        if (n.size() < width) n.insert(0, width - n.size(), '0');
        if (!taken(base + n)) return base + n;
    }
}

}  // namespace

// Adds, removals and renames in random order, in a parent small and crowded.
TEST(NodeNames, CrowdedParentsNameChildrenLikeThePlainRule) {
    // Ten entries to match the roll from 0 to 9. Many of them lead to Node, which makes clashes
    // and gaps in its serials frequent.
    const std::string wanted[] = {"",      "",     "",       "Node",    "Node3",
                                  "Node2", "Unit", "Unit40", "Shot009", "Node900"};
    RandomNumberGenerator rng;
    // A fixed seed repeats the same edits on each run, so the step in a failure message can be
    // reached again.
    rng.set_seed(7);
    Node parent("P");
    for (int step = 0; step < 3000; ++step) {
        const int count = parent.get_child_count();
        // Grow to a few hundred children, shrink to a handful, grow again.
        const int phase = step / 1000;
        // The middle phase removes on 0 to 7 and adds on 8 and 9, as a rename needs a roll below
        // 4. The other phases remove on 0 and 1, rename on 2 and 3 and add on the rest, a net gain
        // of about four children in ten steps.
        const int64_t roll = rng.randi_range(0, 9);
        const std::string& w = wanted[rng.randi_range(0, 9)];
        const std::string want = w.empty() ? "Node" : w;
        if (count > 0 && (phase == 1 ? roll < 8 : roll < 2)) {
            parent.remove_child(parent.get_child(int(rng.randi_range(0, count - 1))));
        } else if (count > 0 && roll < 4) {
            Node* c = parent.get_child(int(rng.randi_range(0, count - 1)));
            // Must be worked out before the change, from the names as they stand.
            const std::string expect = reference_name(parent, c, want);
            c->set_name(w);
            ASSERT_EQ(c->get_name(), expect) << "rename at step " << step;
        } else {
            const std::string expect = reference_name(parent, nullptr, want);
            ASSERT_EQ(parent.add_child(std::make_unique<Node>(w))->get_name(), expect)
                << "add at step " << step;
        }
        // Every hundredth step each child must be found under its name, which catches a lookup
        // that has drifted from the child list.
        if (step % 100 == 99) {
            for (int i = 0; i < parent.get_child_count(); ++i)
                ASSERT_EQ(parent.get_node_or_null(parent.get_child(i)->get_name()), parent.get_child(i));
        }
    }
}

TEST(NodePaths, RelativeAbsoluteAndPatterns) {
    Log log;  // before the tree: nodes log while the tree goes
    SceneTree tree;
    Node* a = tree.get_root()->add_child(make_abcde(&log, "none"));
    Node* b = a->get_node("B");
    struct Case {
        Node* from;
        const char* path;
        const char* expect;  // name of the node found, or null
    };
    // An absolute path starts with the name of the root itself. Climbing above the root, an empty
    // path and an unknown name all give null.
    const Case cases[] = {
        {a, "B/C", "C"},          {b, "../E", "E"},        {b, ".", "B"},
        {b, "/root/A/E", "E"},    {a, "B/./D", "D"},       {a, "B/X", nullptr},
        {a, "../../..", nullptr}, {a, "/nope/A", nullptr}, {a, "", nullptr},
    };
    for (const Case& c : cases) {
        Node* n = c.from->get_node_or_null(c.path);
        if (c.expect)
            EXPECT_TRUE(n && n->get_name() == c.expect) << c.path;
        else
            EXPECT_EQ(n, nullptr) << c.path;
    }
    EXPECT_EQ(a->get_node("B/D")->get_path(), "/root/A/B/D");
    // The patterns run over the descendants and not the node itself, otherwise "?" would find A.
    EXPECT_EQ(a->find_child("?")->get_name(), "B");
    EXPECT_EQ(a->find_child("D*")->get_name(), "D");
    // With false only direct children are searched, and D is a grandchild.
    EXPECT_EQ(a->find_child("D", false), nullptr);
    EXPECT_EQ(a->find_children("*").size(), 4u);
    // Greater means later in tree order: E comes after all of B's subtree.
    EXPECT_TRUE(a->get_node("E")->is_greater_than(a->get_node("B/D")));
    EXPECT_FALSE(a->get_node("B")->is_greater_than(a->get_node("B/C"))) << "an ancestor comes first";
    EXPECT_TRUE(a->is_ancestor_of(a->get_node("B/C")));
}

TEST(NodeMeta, VariantValuesByName) {
    Node n("N");
    n.set_meta("hp", 30);
    n.set_meta("team", "uk");
    n.set_meta("hp", 25);
    EXPECT_EQ(n.get_meta("hp"), Variant(25));
    EXPECT_EQ(n.get_meta("missing", 7), Variant(7));
    EXPECT_EQ(n.get_meta_list(), (std::vector<std::string>{"hp", "team"}));
    // Metadata is also reachable as a property under the metadata/ prefix.
    EXPECT_TRUE(n.set_property("metadata/hp", 3));
    EXPECT_EQ(n.get_property("metadata/hp"), Variant(3));
    n.remove_meta("hp");
    EXPECT_FALSE(n.has_meta("hp"));
}
