/*
 * Renders the model soldier pose by pose and packs the pictures into one sprite atlas. bake makes
 * a temporary soldier under the tree's root, then for each direction and pose resets the skeleton,
 * samples the walk clip, lays arm or death poses over it, draws a frame, checks the figure's
 * bounds and copies the scaled crop into its cell. The first failure ends the bake with an outcome
 * that Result turns into an exit code and a printed line. bake_to wraps this and writes the PNG
 * once the whole atlas has been saved in memory.
 */
#include "game/zombies/atlas_bake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/basis.h"
#include "engine/io/files.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/scene/scene_tree.h"
#include "game/models/death_pose.h"
#include "game/models/live_soldier.h"
#include "game/shell/settings.h"
#include "game/zombies/frames.h"

namespace qrv::zombies {

namespace {

using V = Vector3;
constexpr double PI = std::numbers::pi;
constexpr float ZOMBIE_STRENGTH = 0.9f;

double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The weight is not clamped; 0 gives a and 1 gives b.
V blend(V a, V b, double w) {
    return a + (b - a) * float(w);
}

// Both vectors must be unit length: the cross product's length is then the sine of the angle and
// the dot product its cosine, which atan2 turns into the angle.
Basis shortest_arc(V a, V b) {
    const V axis = a.cross(b);
    const float s = axis.length(), c = a.dot(b);
    // Parallel vectors have no usable cross product. Same direction needs no turn; opposite needs
    // a half turn about any perpendicular axis, built from X unless a already lies close to X. For
    // a = (1, 0, 0) and b = (-1, 0, 0) that gives a half turn about Z.
    if (s < 1e-7f) {
        if (c > 0) return Basis();
        V other = std::abs(a.x) < 0.9f ? V{1, 0, 0} : V{0, 1, 0};
        return Basis(a.cross(other).normalized(), float(PI));
    }
    return Basis(axis / s, std::atan2(s, c));
}

// Turns `bone` so that the direction from its origin to its child's points along `goal` (model
// root frame).
void aim(models::DeathPose& fall, int bone, int child, V goal) {
    // Missing bones and directions too short to normalise leave the pose unchanged.
    if (bone < 0 || child < 0 || goal.length() < 1e-6f) return;
    Transform3D pose = fall.model_pose(bone);
    const V along = fall.model_pose(child).origin - pose.origin;
    if (along.length() < 1e-6f) return;
    // Multiplying on the left applies the turn in the model's frame. The origin is kept, so the
    // bone pivots about its own joint.
    pose.basis = shortest_arc(along.normalized(), goal.normalized()) * pose.basis;
    fall.set_model_pose(bone, pose);
}

void turn(models::DeathPose& fall, int bone, V degrees) {
    if (bone < 0) return;
    Transform3D pose = fall.model_pose(bone);
    pose.basis = Basis::from_euler(degrees * float(PI / 180.0), EulerOrder::YXZ) * pose.basis;
    fall.set_model_pose(bone, pose);
}

// strike runs from 0 towards 1 through a swing, and a negative value means no swing. phase drives
// the walking sway, and waiting holds the arms fully in the lowered guard.
void pose_arms(models::DeathPose& fall, double phase, double strike, bool waiting) {
    const bool swinging = strike >= 0.0;
    // The windup is full by 0.28 and fades between 0.36 and 0.55 while contact rises over the same
    // span, so one hands over to the other. At strike 0.5 contact is about 0.83 and windup about
    // 0.17. Contact is gone by 0.95.
    const double windup = swinging ? smoothstep(0, 0.28, strike) * (1 - smoothstep(0.36, 0.55, strike)) : 0.0;
    const double contact = swinging ? smoothstep(0.36, 0.55, strike) * (1 - smoothstep(0.64, 0.95, strike)) : 0.0;
    double guarded = waiting ? 1.0 : 0.0;
    // A swing leaves the guard during its first 0.22 and returns to it from 0.69 on, so it starts
    // and ends in the waiting arm pose.
    if (swinging) guarded = std::max(1 - smoothstep(0, 0.22, strike), smoothstep(0.69, 1, strike));
    // The spine turns before the arms are aimed. The arm goals are directions in the model's
    // frame, and a later spine turn would carry the arms off them.
    turn(fall, fall.spine,
         V{float(-8 * windup + 18 * contact), float(26 * windup - 19 * contact), float(6 * windup - 4 * contact)});
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // The two arms sway half a cycle apart, by at most 0.12 up or down.
        const float sway = float(0.12 * std::sin(phase + i * PI));
        V upper{0.17f * side, -0.25f + sway + 0.13f * float(i), 1.0f};
        V lower{0.04f * side, -0.13f + sway + 0.17f * float(i), 1.0f};
        if (i == 1) {
            // Contact is blended last, so at full contact it replaces the windup goal completely.
            upper = blend(blend(upper, {0.66f, -0.16f, -0.64f}, windup), {-0.19f, 0.12f, 1.0f}, contact);
            lower = blend(blend(lower, {-0.16f, 0.76f, 0.63f}, windup), {-0.23f, 0.03f, 1.0f}, contact);
        } else {
            upper = blend(blend(upper, {-0.33f, -0.64f, 0.36f}, windup), {-0.36f, -0.76f, 0.2f}, contact);
            lower = blend(blend(lower, {0.1f, 0.25f, 0.63f}, windup), {0.23f, -0.12f, 0.74f}, contact);
        }
        upper = blend(upper, {0.2f * side, -1.0f, 0.24f}, guarded);
        lower = blend(lower, {0.14f * side, -0.74f, 0.45f}, guarded);
        const models::DeathPose::Limb& arm = fall.arms[size_t(i)];
        // The upper bone goes first, because the aim of the middle bone starts from where the
        // upper one has left it.
        aim(fall, arm.upper, arm.middle, upper);
        aim(fall, arm.middle, arm.end, lower);
    }
}

}  // namespace

int AtlasBake::Result::exit_code() const {
    switch (outcome) {
        case Outcome::SAVED: return 0;
        case Outcome::BLANK_OR_CLIPPED: return 1;
        // Also the code for any bake that stops early without setting an outcome, such as a view
        // that did not draw, since NO_MODEL is the starting value.
        case Outcome::NO_MODEL: return 3;
        case Outcome::SAVE_FAILED: return 2;
    }
    return 1;
}

std::string AtlasBake::Result::line() const {
    char text[256];
    if (outcome == Outcome::BLANK_OR_CLIPPED) {
        std::snprintf(text, sizeof text, "Zombie frame is blank or clipped: frame %d, direction %d", pose, direction);
        return text;
    }
    if (outcome == Outcome::NO_MODEL) return "Zombie atlas: " + message;
    // A saved atlas and a failed save share this line and differ in its last number, 0 or 2.
    std::snprintf(text, sizeof text, "Zombie atlas (%d, %d) cell (%d, %d) ground anchor (%.2f, %.2f) save %d",
                  Frames::COLUMNS * Frames::CELL.x, Frames::ROWS * Frames::CELL.y, Frames::CELL.x, Frames::CELL.y,
                  double(anchor.x), double(anchor.y), exit_code());
    return text;
}

AtlasBake::Result AtlasBake::bake(SceneTree& tree, Renderer& renderer, Image& image) const {
    Result result;
    Viewport* root = tree.get_root()->as_viewport();
    auto* level = root->make_child<Node2D>("ZombieBake");
    // Removes the temporary level on every way out of the function. It is declared before the
    // death pose, so that object, which was built on the soldier, is destroyed first.
    struct Cleanup {
        Node2D* level;
        ~Cleanup() { level->get_parent()->remove_child(level); }
    } cleanup{level};

    auto* art = level->make_child<models::live_soldier>();
    art->settings = nullptr;  // the defaults, never a developer's own settings
    if (!art->setup(FRAME_SIZE, 1.0, models::live_soldier::PORT_STYLE, SIDE_MARGIN) || !art->render_view ||
        !art->actor || !art->skeleton || !art->animator || !art->camera) {
        result.message = "the model soldier could not be set up";
        return result;
    }
    art->set_style_controls(0.85, 1.5, 0.0, 0.0);
    art->set_animation_fps(DEFAULT_POSE_RATE);
    art->set_headgear(int64_t(shell::Settings::CAP));
    Viewport3D::of(*art->render_view).set_msaa_3d(4);
    for (auto& surface : art->palette_surfaces)
        if (surface.material) surface.material->set_shader_parameter("zombie_strength", ZOMBIE_STRENGTH);
    art->restyled();

    models::DeathPose fall(*art);
    const Animation3DRef walk = art->animator->get_animation(WALK_CLIP);
    if (!fall.is_ready() || !walk) {
        result.message = "the death fall or the walk clip is missing";
        return result;
    }
    const double walk_length = walk->get_length();

    image = Image(Frames::COLUMNS * Frames::CELL.x, Frames::ROWS * Frames::CELL.y, Image::Format::RGBA8);
    // The figure must stay inside the crop less a margin on each side. With the default crop that
    // is x from 51 to 361 and y from 81 to 352.
    const Rect2i fit{crop.position + Vector2i{FIT_MARGIN, FIT_MARGIN},
                     crop.size - Vector2i{2 * FIT_MARGIN, 2 * FIT_MARGIN}};
    for (int d = 0; d < std::clamp(directions, 0, Frames::DIRECTIONS); ++d) {
        const double angle = d * PI / 4.0;
        const double yaw = art->screen_direction_yaw({float(std::cos(angle)), float(std::sin(angle))});
        for (int p = 0; p < Frames::PER_DIRECTION; ++p) {
            const bool walking = p < Frames::WALK_FRAMES;
            const bool waiting = p == Frames::WAIT_POSE;
            const bool falling = p >= Frames::DEATH_START;
            const double motion = double(p) / Frames::WALK_FRAMES;
            // The poses between the walk and the wait are swing steps in eighths: the first has
            // strike 0, the next 0.125. Other poses pass -1, which pose_arms reads as no swing.
            const double strike = !walking && !waiting && !falling ? double(p - Frames::WALK_FRAMES) / 8.0 : -1.0;

            art->actor->set_rotation({0.0f, float(yaw), 0.0f});
            art->actor->set_position({});
            // Clears what the previous pose left on the bones, so a cell does not depend on the
            // order in which cells are baked.
            art->skeleton->reset_bone_poses();
            // Poses outside the walk stand on one fixed moment, a quarter of the way through the
            // clip.
            art->sample_pose(WALK_CLIP, walk_length * (walking ? motion : 0.25));
            pose_arms(fall, walking ? 2 * PI * motion : 0.0, strike, waiting);
            if (falling) {
                const int k = p - Frames::DEATH_START;
                // The whole-number quotient picks which fall, and the remainder is the frame
                // within it at 15 per second, so frame 3 is 0.2 seconds in.
                fall.pose_death(k / Frames::DEATH_FRAMES, double(k % Frames::DEATH_FRAMES) / 15.0);
            }
            const uint64_t drawn = art->get_render_count();
            art->present_prop("");
            renderer.draw_frame(*root);
            // An unchanged count means the view still holds an earlier picture, which would
            // otherwise be stored as this pose.
            if (art->get_render_count() == drawn) {
                result.message = "the model soldier's view did not draw";
                return result;
            }
            Image view = art->render_view->get_image().converted(Image::Format::RGBA8);
            const Rect2i used = view.get_used_rect();
            // An empty rectangle means nothing was drawn. Touching the fit's edge is allowed, but
            // one pixel beyond it ends the bake and names the pose.
            if (used.size.x <= 0 || used.size.y <= 0 || used.position.x < fit.position.x || used.position.y < fit.position.y ||
                used.end().x > fit.end().x || used.end().y > fit.end().y) {
                result.outcome = Outcome::BLANK_OR_CLIPPED;
                result.pose = p;
                result.direction = d;
                return result;
            }
            // The full crop is scaled, not the narrower fit, so the margin remains as an empty
            // border around the figure in its cell.
            Image cell = view.get_region(crop);
            if (!cell.resize(Frames::CELL.x, Frames::CELL.y, Image::Interpolation::BILINEAR)) {
                result.message = "a cell could not be scaled";
                return result;
            }
            image.blit_rect(cell, {0, 0, Frames::CELL.x, Frames::CELL.y}, Frames::cell_origin(Frames::index(d, p)));
        }
    }
    const Vector2i view_size = art->render_view->get_size();
    // Finds where the model's origin lands in the view, then applies the crop's shift and scale to
    // it. With the default crop, a view x of 206 is 157 of 314 pixels in, so the anchor lies at
    // half the cell's width.
    const Vector2 origin = art->camera->unproject_position_in({}, {float(view_size.x), float(view_size.y)});
    result.anchor = {(origin.x - float(crop.position.x)) * float(Frames::CELL.x) / float(crop.size.x),
                     (origin.y - float(crop.position.y)) * float(Frames::CELL.y) / float(crop.size.y)};
    result.outcome = Outcome::SAVED;
    return result;
}

AtlasBake::Result AtlasBake::bake_to(SceneTree& tree, Renderer& renderer, const std::filesystem::path& path) const {
    Image atlas;
    Result result = bake(tree, renderer, atlas);
    if (result.outcome != Outcome::SAVED) return result;
    const std::vector<uint8_t> png = atlas.save_png_to_buffer();
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    // An atlas that could not be encoded skips the write, so an existing file at the path is left
    // alone.
    const FileStatus saved = png.empty() ? FileStatus{FileError::FAILED, "the atlas could not be encoded"}
                                         : write_atomically(path, png);
    if (!saved.ok()) {
        result.outcome = Outcome::SAVE_FAILED;
        result.message = saved.message;
    }
    return result;
}

}  // namespace qrv::zombies
