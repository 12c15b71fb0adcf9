// The zombie atlas bake: renders the zombie's sprite atlas from the model soldier on an offscreen GL
// context and writes it to the path given, printing one line and ending with its exit code.
//
//     quorvel-zombie-bake --out <content>/assets/dev/british_trail/zombie_atlas.png
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/gl_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "game/zombies/atlas_bake.h"

int main(int argc, char** argv) {
    std::filesystem::path out;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc) out = argv[++i];
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: quorvel-zombie-bake --out <atlas.png>\n");
        return 2;
    }
    qrv::Window::Options options;
    options.title = "Zombie atlas bake";
    options.size = {64, 48};
    options.hidden = true;
    options.vsync = false;
    options.offscreen = true;
    std::string error;
    std::unique_ptr<qrv::Window> window = qrv::Window::create(options, &error);
    std::unique_ptr<qrv::GlRenderDevice> device = window ? qrv::GlRenderDevice::create(*window, &error) : nullptr;
    if (!device) {
        std::fprintf(stderr, "Zombie atlas: no GL context: %s\n", error.c_str());
        return 3;
    }
    {
        qrv::SceneTree tree(std::make_unique<qrv::Viewport>("root"));
        tree.get_root()->as_viewport()->set_size({64, 48});
        qrv::Renderer renderer(*device, window.get());
        const qrv::zombies::AtlasBake::Result result = qrv::zombies::AtlasBake{}.bake_to(tree, renderer, out);
        std::FILE* stream = result.exit_code() == 0 ? stdout : stderr;
        std::fprintf(stream, "%s\n", result.line().c_str());
        if (!result.message.empty() && result.exit_code() != 0) std::fprintf(stderr, "%s\n", result.message.c_str());
        return result.exit_code();
    }
}
