// Encode and decode of a value shaped like a battle snapshot: a dozen keys, several of them long
// lists of 12-field rows (position, health, downed, scale, tint, offset, texture, frame count,
// frame, and a second colour, offset and colour), about 100 KB on the wire.
#include <benchmark/benchmark.h>

#include "engine/net/codec.h"

using namespace qrv;

namespace {

Array rows(int count, int salt) {
    Array list;
    for (int i = 0; i < count; ++i) {
        float f = float(i + salt);
        list.push_back(Array{
            Vector2{f * 3.25f, f * -1.5f},
            100 - (i % 100),
            i % 7 == 0,
            1.0 + i * 0.001,
            Color{0.9f, 0.8f, 0.7f, 1.0f},
            Vector2{0.5f, -12.0f},
            "assets/qrv/uk/rifleman/walk_" + std::to_string(i % 8) + ".png",
            8,
            i % 8,
            Color{1.0f, 1.0f, 1.0f, 0.5f},
            Vector2{f, f},
            Color{0.2f, 0.3f, 0.1f, 1.0f},
        });
    }
    return list;
}

Variant snapshot() {
    Dictionary d;
    d["tick"] = 123456;
    d["time"] = 2057.25;
    d["wave"] = 7;
    d["seed"] = int64_t(0x5eed5eed5eedLL);
    d["soldiers"] = rows(256, 0);
    d["bots"] = rows(256, 1000);
    d["corpses"] = rows(120, 2000);
    d["effects"] = rows(100, 3000);
    d["score"] = PackedInt32Array{120, 80, 3, 0};
    d["map"] = StringName("flanders");
    d["paused"] = false;
    d["camera"] = Rect2{-640, -360, 1280, 720};
    return d;
}

void BM_encode_snapshot(benchmark::State& state) {
    const Variant value = snapshot();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = encode(value);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_encode_snapshot);

void BM_decode_snapshot(benchmark::State& state) {
    const std::vector<uint8_t> bytes = encode(snapshot());
    for (auto _ : state) {
        DecodeResult r = decode(bytes);
        if (!r.ok()) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_decode_snapshot);

}  // namespace
