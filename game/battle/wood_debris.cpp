/*
 * Draws a board as a filled polygon, then its outline and a light line near the top edge, all in a
 * local frame set on the canvas.
 */
#include "game/battle/wood_debris.h"

#include "engine/render/canvas_item.h"

namespace qrv::battle {

const std::array<Color, 4> WoodDebris::COLORS = {Color::html("#aa723b"), Color::html("#704829"),
                                                 Color::html("#c69754"), Color::html("#92663c")};
const Color WoodDebris::EDGE = Color::html("#533723");
const Color WoodDebris::HIGHLIGHT = Color::html("#e0aa68");

void WoodDebris::draw_board(CanvasItem& canvas, Vector2 origin, float angle, float length, float width,
                            const Color& color) {
    canvas.draw_set_transform(origin, angle);
    // With length 20 and width 5 the shoulders sit at x = 17, the tip at (20, 2), and the
    // highlight stops at x = 15, short of the slope.
    const std::array<Vector2, 5> board = {Vector2{0.0f, 0.0f}, Vector2{length - 3.0f, 0.0f}, Vector2{length, 2.0f},
                                          Vector2{length - 3.0f, width}, Vector2{0.0f, width}};
    canvas.draw_colored_polygon(board, color);
    // The first point is repeated to close the outline.
    const std::array<Vector2, 6> outline = {board[0], board[1], board[2], board[3], board[4], board[0]};
    canvas.draw_polyline(outline, EDGE, 1.5f);
    canvas.draw_line({2.0f, 1.0f}, {length - 5.0f, 1.0f}, HIGHLIGHT, 1.0f);
}

}  // namespace qrv::battle
