#pragma once
// The RTS world layer in an offscreen view of a game, with the generated terrain on it, for the
// tests that draw it with the real renderer or read what generate() built.
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/rts/terrain.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace qrv::rts::test {

struct RtsView {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SubViewport* view = nullptr;
    Node2D* world = nullptr;
    Terrain* terrain = nullptr;
    Transform2D to_view;

    explicit RtsView(Vector2i size = {640, 360}, bool generate = true) {
        Viewport* root = game.tree().get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Rts");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        world = view->make_child<Node2D>("World");
        world->set_y_sort_enabled(true);
        terrain = world->make_child<Terrain>();
        if (generate) terrain->generate();
    }

    // Looks at `center` (world pixels) with `zoom` view pixels per world pixel.
    Image shoot(Renderer& renderer, Vector2 center, float zoom, const std::string& name) {
        const Vector2 half = Vector2(view->get_size()) * 0.5f;
        to_view = Transform2D({zoom, 0.0f}, {0.0f, zoom}, (half - center * zoom).round());
        view->set_canvas_transform(to_view);
        game.iterate(1.0 / 60.0);
        for (int i = 0; i < 2; ++i)
            renderer.draw_frame(*game.tree().get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "rts_render", name);
        return shot;
    }
    Color at(const Image& shot, Vector2 world_point) const {
        const Vector2 p = to_view.xform(world_point);
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    }
};

}  // namespace qrv::rts::test
