// One 1920 x 1080 rectangle drawn with a shader whose bool uniforms switch four costly features,
// only one of them on, read back each frame so llvmpipe's rasterising is in the time. "uniform
// bools": the features are switched at run time, and llvmpipe runs every branch; "compiled in":
// the shader asks for its bools to be constants ("#pragma qrv_constant_bools"), so the driver drops
// the features that are off.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/render/canvas_batcher.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/viewport_texture.h"
#include "render_bench.h"

using namespace qrv;

namespace {

const char* FEATURES = R"(
uniform bool rings = true; uniform bool waves; uniform bool grain; uniform bool stripes;
float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), f.x), f.y);
}
float feature(vec2 p, float k) {
    float s = 0.0;
    for (int o = 0; o < 4; ++o) s += noise(p * (0.02 + 0.03 * float(o)) + k) * 0.25;
    return s;
}
void main() {
    vec2 p = floor(v_world_position) + 0.5;
    vec3 c = vec3(0.3, 0.4, 0.2);
    if (rings) c.r = feature(p, 1.0);
    if (waves) c.g = feature(p, 7.0);
    if (grain) c.b = feature(p, 13.0);
    if (stripes) c = c.bgr * feature(p, 19.0);
    frag_color = vec4(c, 1.0);
}
)";

void BM_ShaderBoolsLlvmpipe(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    const bool constant = state.range(0) == 1;
    auto shader = Shader::create("bench_bools", std::string(constant ? "#pragma qrv_constant_bools\n" : "") + FEATURES);
    auto material = ShaderMaterial::create(shader);
    const Vector2i size{1920, 1080};
    auto target = std::make_shared<ViewportTexture>();
    target->set_buffer_size(size);
    CanvasDrawList list;
    list.add_rect({0, 0, float(size.x), float(size.y)}, {1, 1, 1, 1});
    ItemState item;
    item.material = material.get();
    for (auto _ : state) {
        CanvasPass pass;
        pass.target = target;
        pass.size = size;
        pass.transforms = {Transform2D{}};
        CanvasBatcher batcher(pass);
        batcher.add(list, {}, {}, item);
        gl->get_device().begin_frame();
        gl->get_device().render_pass(pass);
        benchmark::DoNotOptimize(target->get_image());
    }
    state.SetLabel(std::string(constant ? "compiled in, " : "uniform bools, ") + bench::llvmpipe_label());
}
BENCHMARK(BM_ShaderBoolsLlvmpipe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QRV_GL_BENCH_MAIN();
