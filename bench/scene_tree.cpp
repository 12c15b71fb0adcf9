// Frame cost of a large tree and of node churn.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

struct Busy : Node {
    double acc = 0.0;
    using Node::Node;
    void _process(double delta) override { acc += delta; }
    void _physics_process(double delta) override { acc -= delta; }
};

// `count` nodes: 100 branches of (count / 100) leaves each, every node with both callbacks.
void fill(SceneTree& tree, int count) {
    int per_branch = count / 100 - 1;
    for (int b = 0; b < 100; ++b) {
        Node* branch = tree.get_root()->add_child(std::make_unique<Busy>("Branch"));
        branch->add_to_group("branches");
        for (int i = 0; i < per_branch; ++i)
            branch->add_child(std::make_unique<Busy>("Leaf"));
    }
}

void BM_FrameOfTenThousandNodes(benchmark::State& state) {
    SceneTree tree;
    fill(tree, int(state.range(0)));
    tree.process_frame(1.0 / 60.0);  // builds the walk lists
    for (auto _ : state)
        tree.process_frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfTenThousandNodes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each frame 100 nodes are added and the 100 oldest freed, in a tree of 10,000.
void BM_AddFreeChurn(benchmark::State& state) {
    SceneTree tree;
    fill(tree, 10000);
    Node* pool = tree.get_root()->add_child(std::make_unique<Node>("Pool"));
    for (int i = 0; i < 1000; ++i)
        pool->add_child(std::make_unique<Busy>("Shot"))->add_to_group("shots");
    tree.process_frame(1.0 / 60.0);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            pool->get_child(i)->queue_free();
            pool->add_child(std::make_unique<Busy>("Shot"))->add_to_group("shots");
        }
        tree.process_frame(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AddFreeChurn)->Unit(benchmark::kMicrosecond);

// N unnamed children added to one parent inside a tree: each takes the next free "Node<n>" name,
// so the cost per child must not grow with the number of siblings.
void BM_AddUnnamedChildren(benchmark::State& state) {
    SceneTree tree;
    for (auto _ : state) {
        Node* parent = tree.get_root()->add_child(std::make_unique<Node>("Crowd"));
        for (int64_t i = 0; i < state.range(0); ++i)
            parent->add_child(std::make_unique<Busy>());
        benchmark::DoNotOptimize(parent->get_child(-1));
        state.PauseTiming();
        tree.get_root()->remove_child(parent).reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddUnnamedChildren)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GroupListing(benchmark::State& state) {
    SceneTree tree;
    fill(tree, 10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.get_nodes_in_group("branches"));
}
BENCHMARK(BM_GroupListing);

void BM_WeakLookup(benchmark::State& state) {
    SceneTree tree;
    fill(tree, 10000);
    ObjectId id = tree.get_root()->get_child(50)->get_instance_id();
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectDB::get_as<Node>(id));
}
BENCHMARK(BM_WeakLookup);

}  // namespace
