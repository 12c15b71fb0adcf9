/*
 * Draws a pole, a flag and an emblem from flat shapes and waves the flag through `column_lift`, a
 * table with one whole-pixel shift per cloth column. Time flows from _process() into `elapsed`,
 * which picks a frame; update_cloth_frame() refills the table for that frame and asks for a
 * redraw. In _draw() the cloth shapes pass through cloth_point(), which reads the table, while the
 * pole and its base are drawn straight. The design changes both the emblem and the way the cloth
 * bends, so set_design() has to rebuild the table.
 */
#include "game/battle/barracks_spawn_marker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qrv::battle {

const Color barracks_spawn_marker::OUTLINE = Color::html("#2b201e");
const Color barracks_spawn_marker::CLOTH = Color::html("#9d473e");
const Color barracks_spawn_marker::HELMET = Color::html("#f6d291");
// The digits '1' to '4' in the emblem grids index this array from its first entry, so reordering
// the colours repaints the emblems.
const std::array<Color, 4> barracks_spawn_marker::EMBLEM_PALETTE = {
    Color::html("#f6d291"), Color::html("#ffe3aa"), Color::html("#bf8752"), Color::html("#542a2c")};

const std::array<std::string_view, 14> barracks_spawn_marker::SWORD_EMBLEM = {
    "..............2.", ".............221", "............213.", "...........213..", "..........213...",
    ".........213....", "........213.....", "...2...213......", "...22.213.......", "....2223........",
    "....12233.......", "...133.233......", "..133...33......", ".233............"};
const std::array<std::string_view, 13> barracks_spawn_marker::SHIELD_EMBLEM = {
    ".....222222.....", "..222111111222..", ".21111111111332.", ".21111111111332.", ".21111111111332.",
    ".21111111111332.", ".21111111111332.", "..211111111332..", "...2111111332...", "....21111332....",
    ".....211332.....", "......2332......", ".......22......."};
const std::array<std::string_view, 13> barracks_spawn_marker::TALL_SHIELD_EMBLEM = {
    "..22222222222222..", ".2111111111111412.", ".2111111111144413.", ".2111111111444413.",
    ".2111111114444113.", ".2111141144441113.", "..21114444441113..", "..21111444411113..",
    "...211144144113...", "....2144111413....", ".....24441113.....", "......221133......",
    "........33........"};

namespace {

float smoothstep(float from, float to, float x) {
    float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

barracks_spawn_marker::barracks_spawn_marker() {
    set_name("SpawnMarker");
}

barracks_spawn_marker::~barracks_spawn_marker() = default;

std::unique_ptr<barracks_spawn_marker> barracks_spawn_marker::make() {
    return std::make_unique<barracks_spawn_marker>();
}

void barracks_spawn_marker::set_design(Design design) {
    design_ = design;
    // The lifts depend on the design as well as the frame, so the frame number is made invalid to
    // get past the early return in update_cloth_frame().
    current_frame = -1;
    update_cloth_frame();
    queue_redraw();
}

void barracks_spawn_marker::_enter_tree() {
    column_lift.fill(0);
    // The starting frame comes from the world x position. At x = 100 the remainder by 18 is 10, so
    // the loop starts at 10 / 15 = 0.667 seconds; flags whose rounded x differs by a multiple of
    // 18 start in step.
    const double x = std::round(double(get_global_position().x));
    double slot = std::isfinite(x) ? std::fmod(x, double(FRAME_COUNT)) : 0.0;
    // fmod keeps the sign of its first argument: x = -5 leaves -5, which becomes frame 13.
    if (slot < 0.0) slot += FRAME_COUNT;
    elapsed = slot / FRAME_RATE;
    current_frame = -1;
    update_cloth_frame();
    // The node may enter the tree more than once, and the flag keeps a second handler from being
    // connected.
    if (!watching_) {
        watching_ = true;
        visibility_changed.connect(this, [this] { follow_visibility(); });
    }
    follow_visibility();
}

void barracks_spawn_marker::follow_visibility() {
    // A hidden flag stops counting time and goes on from the same frame when it is shown again.
    set_process(is_inside_tree() && is_visible_in_tree());
}

void barracks_spawn_marker::_process(double delta) {
    // A NaN added to `elapsed` would stay there for good, and a negative step could lead to a
    // negative frame.
    if (!std::isfinite(delta) || delta < 0.0) return;
    // The loop lasts 18 / 15 = 1.2 seconds, so 1.15 plus a step of 0.1 wraps to 0.05.
    elapsed = std::fmod(elapsed + delta, LOOP_DURATION);
    update_cloth_frame();
}

void barracks_spawn_marker::update_cloth_frame() {
    // At 0.5 seconds 7.5 rounds down to frame 7. The upper limit catches a time just short of the
    // loop's end whose product rounds up to 18.
    const int frame = std::min(int(std::floor(elapsed * FRAME_RATE)), FRAME_COUNT - 1);
    if (frame == current_frame) return;
    current_frame = frame;
    const float phase = 2.0f * std::numbers::pi_v<float> * float(frame) / float(FRAME_COUNT);
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        // Columns 0 and 1 both have distance 0 and stay still at the pole; column 12, the last,
        // has 33 and so full strength.
        const float distance = std::max(0.0f, 3.0f * float(c) - 3.0f);
        float strength = distance / 33.0f;
        // These designs hold the cloth flat where the emblem begins: up to a distance of 8, which
        // covers columns 0 to 3, the strength is 0, and from 31 on it is no longer reduced.
        if (design_ != Design::CURRENT) strength *= smoothstep(8.0f, 31.0f, distance);
        // The distance is subtracted from the phase, so the wave travels away from the pole. The
        // fold runs once a loop and the ripple twice, which lets the last frame lead back into the
        // first without a jump.
        const float fold = 4.6f * std::sin(phase - 0.22f * distance);
        const float ripple = 1.3f * std::sin(2.0f * phase - 0.34f * distance);
        // The two waves add up to 5.9 at most, so a column moves by no more than 6 whole pixels up
        // or down.
        column_lift[size_t(c)] = int(std::round((fold + ripple) * strength));
    }
    ++cloth_updates_;
    queue_redraw();
}

Vector2 barracks_spawn_marker::cloth_point(Vector2 p) const {
    const float column = p.x / COLUMN_WIDTH;
    const int left = std::clamp(int(std::floor(column)), 0, COLUMN_COUNT - 1);
    // From x = 36 on, left and right are both column 12, so points beyond the table take the last
    // column's lift.
    const int right = std::min(left + 1, COLUMN_COUNT - 1);
    const float t = column - float(left);
    // Between columns the lift is blended: x = 10 is column 3.33, so with lifts of 0 and 3 in
    // columns 3 and 4 the point moves by 1.
    const float lift = float(column_lift[size_t(left)]) + (float(column_lift[size_t(right)]) - float(column_lift[size_t(left)])) * t;
    float y = p.y;
    // The tall flag is stretched by half around y = -18: a top edge at -36 goes to -18 - 27 = -45.
    // That is 9 higher, the same amount _draw() adds to the pole.
    if (design_ == Design::TALL_SHIELD) y = -18.0f + std::round((y + 18.0f) * 1.5f);
    return {p.x, y + lift};
}

// The lift changes slope at each column, so an edge left whole would run straight across the wave.
// Each pass adds the start of its edge and the cuts inside it; the end is added as the start of
// the next edge.
void barracks_spawn_marker::draw_cloth_polygon(std::span<const Vector2> points, const Color& color) {
    std::vector<Vector2> out;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector2 a = points[i], b = points[(i + 1) % points.size()];
        out.push_back(cloth_point(a));
        // A vertical edge crosses no column boundary, and leaving here avoids a division by zero
        // below.
        if (a.x == b.x) continue;
        // Cut the edge at every column boundary strictly between its ends, walking from a to b.
        const float step = b.x > a.x ? COLUMN_WIDTH : -COLUMN_WIDTH;
        // From 4 to 10 the cuts fall at 6 and 9, and from 10 back to 4 at 9 and 6. A start that
        // lies on a boundary, such as 9, moves on to 12 and is not added twice.
        float x = b.x > a.x ? std::floor(a.x / COLUMN_WIDTH) * COLUMN_WIDTH + COLUMN_WIDTH
                            : std::ceil(a.x / COLUMN_WIDTH) * COLUMN_WIDTH - COLUMN_WIDTH;
        for (; b.x > a.x ? x < b.x : x > b.x; x += step) {
            const float t = (x - a.x) / (b.x - a.x);
            out.push_back(cloth_point({x, a.y + (b.y - a.y) * t}));
        }
    }
    draw_colored_polygon(out, color);
}

void barracks_spawn_marker::draw_cloth_rect(float x, float y, float w, float h, const Color& color) {
    const std::array<Vector2, 4> corners = {Vector2{x, y}, Vector2{x + w, y}, Vector2{x + w, y + h}, Vector2{x, y + h}};
    draw_cloth_polygon(corners, color);
}

// Draws each row as runs of equal characters, one rectangle a run, which needs fewer polygons than
// one per pixel. With origin x = 8 the row "..133" gives a rectangle at 10 of width 1 and one at
// 11 of width 2. Characters outside '1' to '4' leave the cloth showing.
void barracks_spawn_marker::draw_pixel_emblem(std::span<const std::string_view> grid, Vector2 origin) {
    for (size_t y = 0; y < grid.size(); ++y) {
        const std::string_view row = grid[y];
        size_t start = 0;
        while (start < row.size()) {
            size_t end = start;
            while (end < row.size() && row[end] == row[start])
                ++end;
            const char c = row[start];
            if (c >= '1' && c <= '4')
                draw_cloth_rect(origin.x + float(start), origin.y + float(y), float(end - start), 1.0f,
                                EMBLEM_PALETTE[size_t(c - '1')]);
            start = end;
        }
    }
}

void barracks_spawn_marker::_draw() {
    const bool current = design_ == Design::CURRENT;
    const float e = design_ == Design::TALL_SHIELD ? 9.0f : 0.0f;
    auto poly = [this](std::initializer_list<Vector2> points, const Color& color) {
        std::vector<Vector2> v(points);
        draw_colored_polygon(v, color);
    };
    poly({{-4, 1}, {10, -5}, {15, -3}, {2, 4}}, Color(0.12f, 0.08f, 0.07f, 0.38f));
    poly({{-5, 0}, {0, -3}, {5, -1}, {5, 2}, {0, 5}, {-5, 3}}, OUTLINE);
    poly({{-4, 0}, {0, -2}, {4, 0}, {0, 2}}, Color::html("#b19364"));
    draw_rect(Rect2(-2.0f, -38.0f - e, 4.0f, 39.0f + e), OUTLINE);
    draw_rect(Rect2(-1.0f, -36.0f - e, 1.0f, 36.0f + e), Color::html("#d2a56e"));
    draw_rect(Rect2(-3.0f, -39.0f - e, 6.0f, 3.0f), OUTLINE);
    draw_rect(Rect2(-2.0f, -39.0f - e, 3.0f, 1.0f), Color::html("#d2a56e"));

    const std::array<Vector2, 15> outline = {{{1, -36}, {9, -36}, {9, -35}, {22, -35}, {22, -36}, {35, -36},
                                              {35, -32}, {30, -27}, {35, -22}, {35, -19}, {21, -19}, {21, -18},
                                              {9, -18}, {9, -19}, {1, -19}}};
    // The dark shape goes first and the cloth covers it about one pixel further in, which leaves
    // the rim visible.
    draw_cloth_polygon(outline, OUTLINE);
    const std::array<Vector2, 15> cloth = {{{2, -35}, {9, -35}, {9, -34}, {22, -34}, {22, -35}, {34, -35},
                                            {34, -32}, {29, -27}, {34, -22}, {34, -20}, {21, -20}, {21, -19},
                                            {9, -19}, {9, -20}, {2, -20}}};
    // An alpha of 0 means no team colour was set, and the design's own colour is used. The tail
    // below keeps its fixed colour in either case.
    const Color cloth_color = team_cloth.a > 0.0f ? team_cloth : (current ? CLOTH : Color::html("#853e40"));
    draw_cloth_polygon(cloth, cloth_color);
    const std::array<Vector2, 9> tail = {
        {{24, -35}, {34, -35}, {34, -32}, {29, -27}, {34, -22}, {34, -20}, {24, -20}, {26, -24}, {25, -30}}};
    draw_cloth_polygon(tail, Color::html(current ? "#75362e" : "#5e3034"));
    draw_cloth_rect(4, -34, 5, 1, Color::html("#e09a74"));
    if (current) draw_cloth_rect(10, -33, 12, 1, Color::html("#ca775a"));
    draw_cloth_rect(4, -21, 5, 1, Color::html("#6d332c"));
    draw_cloth_rect(10, -20, 10, 1, Color::html("#6d332c"));
    // The rings go through cloth_point() for the tall flag's stretch, which moves -34 to -42;
    // column 0 has no lift, so they do not wave.
    for (float ring : {-34.0f, -23.0f})
        draw_rect(Rect2(0.0f, cloth_point({0.0f, ring}).y, 3.0f, 2.0f), Color::html("#c0a076"));

    switch (design_) {
        case Design::SWORD:
            draw_pixel_emblem(SWORD_EMBLEM, {9, -34});
            break;
        case Design::SHIELD:
            draw_pixel_emblem(SHIELD_EMBLEM, {8, -34});
            break;
        case Design::TALL_SHIELD:
            draw_pixel_emblem(TALL_SHIELD_EMBLEM, {8, -33});
            break;
        case Design::CURRENT: {
            const std::array<Vector2, 16> helmet = {{{9, -24}, {11, -24}, {11, -28}, {13, -28}, {13, -29}, {16, -29},
                                                     {16, -32}, {18, -32}, {18, -29}, {21, -29}, {21, -28}, {23, -28},
                                                     {23, -24}, {25, -24}, {25, -22}, {9, -22}}};
            draw_cloth_polygon(helmet, HELMET);
            draw_cloth_rect(12, -27, 3, 2, Color::html("#ffe3aa"));
            draw_cloth_rect(11, -24, 13, 1, Color::html("#c68b53"));
            break;
        }
    }
}

}  // namespace qrv::battle
