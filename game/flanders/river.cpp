/*
 * Samples the two river curves at evenly spaced rows, joins the rows into one triangle strip mesh
 * and hangs it under the parent with the water shader.
 */
#include "game/flanders/river.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh2d.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/shader_material.h"
#include "game/flanders/flanders_shaders.h"
#include "game/flanders/landscape.h"

namespace qrv::flanders {

MeshInstance2D* River::populate(Node2D& parent, const std::function<double(double)>& river_center,
                                const std::function<double(double)>& half_width,
                                const std::function<Vector2(Vector2)>& project) {
    // An empty std::function throws when called, so both curves are checked before the first
    // sample.
    if (!river_center || !half_width) {
        log_warning("River: no centre or width curve; no water drawn");
        return nullptr;
    }
    // When `project` is empty the reference binds to a temporary, which lives as long as the
    // reference does.
    const std::function<Vector2(Vector2)>& to_world =
        project ? project : std::function<Vector2(Vector2)>(&Landscape::project);
    std::vector<Vector2> points, uvs;
    std::vector<int32_t> indices;
    points.reserve(2 * (STEPS + 1));
    uvs.reserve(2 * (STEPS + 1));
    indices.reserve(6 * STEPS);
    // STEPS + 1 rows close STEPS quads: 249 rows from −31 to 31, a quarter of a cell apart, with
    // two vertices each.
    for (int r = 0; r <= STEPS; ++r) {
        const double v = -V_LIMIT + 2.0 * V_LIMIT * double(r) / double(STEPS);
        const double c = river_center(v), w = half_width(v);
        for (double side : {-1.0, 1.0}) {
            points.push_back(to_world({float(c + side * w), float(v)}));
            uvs.push_back({float(side * w), float(w)});
        }
    }
    // Row r owns vertices 2r (side −1) and 2r + 1 (side 1), so quad 0 is the triangles 0, 1, 2 and
    // 1, 3, 2.
    for (int32_t r = 0; r < STEPS; ++r)
        for (int32_t k : {2 * r, 2 * r + 1, 2 * r + 2, 2 * r + 1, 2 * r + 3, 2 * r + 2})
            indices.push_back(k);
    auto mesh = Mesh2D::create();
    // The node is made after this test, so refused points leave the parent unchanged.
    if (!mesh->set_arrays(std::move(points), std::move(uvs), {}, std::move(indices))) {
        log_warning("River: the curves give points that are not finite; no water drawn");
        return nullptr;
    }
    auto* water = parent.make_child<MeshInstance2D>("River");
    water->set_mesh(mesh);
    water->set_z_index(-4);
    water->set_material(ShaderMaterial::create(FlandersShaders::get(parent, WATER)));
    return water;
}

}  // namespace qrv::flanders
