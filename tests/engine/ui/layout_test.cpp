// Headless layout: anchors and offsets against the view and the parent, minimum sizes, and the
// containers' placement of their children.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/h_flow_container.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/vbox_container.h"
#include "ui_fixture.h"

using namespace qrv;

namespace {

// A child with a fixed minimum size.
Control* block(Control* parent, Vector2 min, uint32_t h_flags = Control::SIZE_FILL,
               uint32_t v_flags = Control::SIZE_FILL, float ratio = 1.0f) {
    // The parent owns the new control through the unique_ptr, so the returned raw pointer is only
    // for setting up and checking and must not outlive the parent.
    auto* c = parent->add_child(std::make_unique<Control>());
    c->set_custom_minimum_size(min);
    c->set_h_size_flags(h_flags);
    c->set_v_size_flags(v_flags);
    // The ratio weighs a child only against its expanding siblings; a child without SIZE_EXPAND
    // keeps its minimum along the box whatever the ratio says.
    c->set_stretch_ratio(ratio);
    return c;
}

}  // namespace

// One row of the box table. Lengths run along the horizontal axis, and x and w hold one entry per
// visible child, in child order, so a hidden child must have no entry in either.
struct BoxCase {
    const char* name;
    struct Child {
        // Minimum width in pixels; the test gives each child the same minimum height of 20.
        float min;
        // Horizontal size flags only; vertically each child gets SIZE_FILL.
        uint32_t flags;
        float ratio;
        bool visible;
    };
    std::vector<Child> children;
    BoxContainer::AlignmentMode alignment;
    std::vector<float> x;  // expected positions and widths of the visible children
    std::vector<float> w;
};

// Builds a 300 pixel wide HBoxContainer for each row, lets one layout pass place the children and
// compares the visible ones with the expected columns. The separation of 10 is taken off before
// any sharing, so two children have 290 pixels between them and three have 280.
TEST(BoxLayout, SharesTheFreeSpaceByExpandFlagsAndRatios) {
    using C = Control;
    using A = BoxContainer::AlignmentMode;
    // With ratios 1:3 the first share is 290 / 4 = 72.5. Rounding edges rather than widths puts
    // its end at 73 and the next start at 83 (from 82.5), and 73 + 10 + 217 still fills 300. In
    // the row with a minimum of 200, an even share would be 145, so that child keeps 200 and the
    // other gets 290 − 200 = 90. Centring leaves 300 − 110 = 190 spare and starts at 95. Expanding
    // without filling yields a share of 240, in which the 50 wide child starts at (240 − 50) / 2 =
    // 95.
    const std::vector<BoxCase> cases = {
        {"fixed children keep their minimum",
         {{50, C::SIZE_FILL, 1, true}, {50, C::SIZE_FILL, 1, true}, {50, C::SIZE_FILL, 1, true}},
         A::BEGIN,
         {0, 60, 120},
         {50, 50, 50}},
        {"one expanding child takes the rest",
         {{50, C::SIZE_FILL, 1, true}, {50, C::SIZE_EXPAND_FILL, 1, true}, {50, C::SIZE_FILL, 1, true}},
         A::BEGIN,
         {0, 60, 250},
         {50, 180, 50}},
        {"ratios 1:3 share 290 pixels, edges rounded",
         {{0, C::SIZE_EXPAND_FILL, 1, true}, {0, C::SIZE_EXPAND_FILL, 3, true}},
         A::BEGIN,
         {0, 83},
         {73, 217}},
        {"a minimum above its share drops out of the sharing",
         {{200, C::SIZE_EXPAND_FILL, 1, true}, {0, C::SIZE_EXPAND_FILL, 1, true}},
         A::BEGIN,
         {0, 210},
         {200, 90}},
        {"centred group without expansion",
         {{50, C::SIZE_FILL, 1, true}, {50, C::SIZE_FILL, 1, true}},
         A::CENTER,
         {95, 155},
         {50, 50}},
        {"group at the end",
         {{50, C::SIZE_FILL, 1, true}, {50, C::SIZE_FILL, 1, true}},
         A::END,
         {190, 250},
         {50, 50}},
        {"hidden children take no room",
         {{50, C::SIZE_FILL, 1, true}, {50, C::SIZE_FILL, 1, false}, {50, C::SIZE_EXPAND_FILL, 1, true}},
         A::BEGIN,
         {0, 60},
         {50, 240}},
        {"expand without fill keeps the minimum inside its share",
         {{50, C::SIZE_EXPAND | C::SIZE_SHRINK_CENTER, 1, true}, {50, C::SIZE_FILL, 1, true}},
         A::BEGIN,
         {95, 250},
         {50, 50}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per row keeps children and overrides of one case out of the next.
        test::UiTree ui;
        auto* box = ui.add<HBoxContainer>();
        box->add_theme_constant_override("separation", 10);
        box->set_alignment(c.alignment);
        std::vector<Control*> shown;
        for (const BoxCase::Child& k : c.children) {
            Control* b = block(box, {k.min, 20}, k.flags, Control::SIZE_FILL, k.ratio);
            b->set_visible(k.visible);
            // Collects visible children only, so that index i here matches index i in the expected
            // columns.
            if (k.visible) shown.push_back(b);
        }
        box->set_size({300, 40});
        ui.layout();
        // Must stop the test on a mismatch, because the loop below indexes c.x and c.w by the
        // position in shown.
        ASSERT_EQ(shown.size(), c.x.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->get_position().x, c.x[i]) << "child " << i;
            EXPECT_EQ(shown[i]->get_size().x, c.w[i]) << "child " << i;
            // The minimum height is 20, so 40 shows that SIZE_FILL stretches a child over the full
            // cross axis of the box.
            EXPECT_EQ(shown[i]->get_size().y, 40.0f);
        }
    }
}

// Follows a column through three states: at its minimum, wider than its minimum, and pushed wider
// again by a child. Widths come from the widest child, heights from the sum of the children and
// the gaps.
TEST(BoxLayout, CrossAxisFlagsAndMinimumSizeReachTheParent) {
    test::UiTree ui;
    auto* column = ui.add<VBoxContainer>();
    column->add_theme_constant_override("separation", 4);
    Control* fill = block(column, {30, 20});
    Control* centred = block(column, {30, 20}, Control::SIZE_SHRINK_CENTER);
    Control* end = block(column, {30, 20}, Control::SIZE_SHRINK_END);
    ui.layout();
    // Three heights of 20 and two gaps of 4 make 68; the width is that of the widest child.
    EXPECT_EQ(column->get_combined_minimum_size(), Vector2(30, 68));
    EXPECT_EQ(column->get_size(), Vector2(30, 68));  // grew to its minimum

    column->set_size({100, 68});
    ui.layout();
    EXPECT_EQ(fill->get_rect(), Rect2(0, 0, 100, 20));
    // Shrinking children keep their width of 30 and are placed in the 100 available: (100 − 30) /
    // 2 = 35 for the centre, 100 − 30 = 70 for the end. The y positions step by 20 + 4.
    EXPECT_EQ(centred->get_rect(), Rect2(35, 24, 30, 20));
    EXPECT_EQ(end->get_rect(), Rect2(70, 48, 30, 20));

    // A child that needs more makes the column grow at once.
    end->set_custom_minimum_size({140, 50});
    ui.layout();
    // The width set earlier, 100, gives way to the new minimum of 140, and the height becomes 20 +
    // 4 + 20 + 4 + 50 = 98.
    EXPECT_EQ(column->get_size(), Vector2(140, 98));
    EXPECT_EQ(end->get_rect(), Rect2(0, 48, 140, 50));
}

// Seven cells fill the grid row by row, so cell i sits in column i % columns and row i / columns.
// Changing the column count moves the same children to other cells without adding them again.
TEST(GridLayout, ColumnsRowsExpansionAndAChangeOfColumnCount) {
    test::UiTree ui;
    auto* grid = ui.add<GridContainer>();
    grid->add_theme_constant_override("h_separation", 5);
    grid->add_theme_constant_override("v_separation", 5);
    grid->set_columns(3);
    std::vector<Control*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(block(grid, {40, 20}, i == 1 ? Control::SIZE_EXPAND_FILL : Control::SIZE_FILL));
    ui.layout();
    // Three columns give three rows, the last with one cell: 3 × 40 + 2 × 5 = 130 wide and 3 × 20
    // + 2 × 5 = 70 high.
    EXPECT_EQ(grid->get_combined_minimum_size(), Vector2(130, 70));

    grid->set_size({300, 200});
    ui.layout();
    // Column 1 holds an expanding child and takes 300 − 2 × 5 − 40 − 40.
    EXPECT_EQ(cells[0]->get_rect(), Rect2(0, 0, 40, 20));
    EXPECT_EQ(cells[1]->get_rect(), Rect2(45, 0, 210, 20));
    EXPECT_EQ(cells[2]->get_rect(), Rect2(260, 0, 40, 20));
    // No row has an expanding child, so rows stay 20 high although the grid is 200 high, and row 2
    // starts at 2 × (20 + 5) = 50.
    EXPECT_EQ(cells[6]->get_rect(), Rect2(0, 50, 40, 20));

    grid->set_columns(2);
    ui.layout();
    // Two columns need four rows for seven cells: 2 × 40 + 5 = 85 and 4 × 20 + 3 × 5 = 95.
    EXPECT_EQ(grid->get_combined_minimum_size(), Vector2(85, 95));
    // Cell 1 is still in column 1 and still makes it expand, now to 300 − 5 − 40 = 255, while cell
    // 2 wraps to the start of row 1 and cell 6 to row 3.
    EXPECT_EQ(cells[1]->get_rect(), Rect2(45, 0, 255, 20));
    EXPECT_EQ(cells[2]->get_rect(), Rect2(0, 25, 40, 20));
    EXPECT_EQ(cells[6]->get_rect(), Rect2(0, 75, 40, 20));
}

TEST(GridLayout, ExpandingColumnsSplitOddPixelsAndKeepLargeMinimums) {
    test::UiTree ui;
    auto* grid = ui.add<GridContainer>();
    grid->add_theme_constant_override("h_separation", 0);
    grid->set_columns(3);
    Control* a = block(grid, {0, 10}, Control::SIZE_EXPAND_FILL);
    Control* b = block(grid, {0, 10}, Control::SIZE_EXPAND_FILL);
    Control* wide = block(grid, {150, 10}, Control::SIZE_EXPAND_FILL);
    grid->set_size({301, 10});
    ui.layout();
    // An even share (100) is below the wide column's 150: it keeps 150, the others split 151.
    EXPECT_EQ(wide->get_size().x, 150.0f);
    // Half of 151 is 75.5; the odd pixel goes to the first column, so the widths 76 + 75 + 150 add
    // up to exactly 301 with no gap or overlap.
    EXPECT_EQ(a->get_size().x, 76.0f);
    EXPECT_EQ(b->get_size().x, 75.0f);
    EXPECT_EQ(b->get_position().x, 76.0f);
    EXPECT_EQ(wide->get_position().x, 151.0f);
}

// Three single-child containers of 100 by 50 are laid out in one pass, each with its own way of
// deriving the child's rectangle from its size.
TEST(ContainerLayout, MarginCenterAndPanelPlaceTheirContent) {
    test::UiTree ui;
    auto* margin = ui.add<MarginContainer>();
    margin->add_theme_constant_override("margin_left", 10);
    margin->add_theme_constant_override("margin_top", 4);
    margin->add_theme_constant_override("margin_right", 6);
    margin->add_theme_constant_override("margin_bottom", 2);
    Control* inside = block(margin, {20, 20});
    auto* center = ui.add<CenterContainer>();
    Control* centred = block(center, {31, 11});
    auto* panel = ui.add<PanelContainer>();
    auto style = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2, 0);
    // Only the left side gets its own content margin, so the other three sides show the fallback
    // to the border width.
    style->set_content_margin(SIDE_LEFT, 12);
    panel->add_theme_stylebox_override("panel", style);
    Control* framed = block(panel, {10, 10});
    margin->set_size({100, 50});
    center->set_size({100, 50});
    panel->set_size({100, 50});
    ui.layout();
    // The margins add to the child's minimum: 10 + 20 + 6 = 36 and 4 + 20 + 2 = 26. The child then
    // fills what they leave, 100 − 16 by 50 − 6.
    EXPECT_EQ(margin->get_combined_minimum_size(), Vector2(36, 26));
    EXPECT_EQ(inside->get_rect(), Rect2(10, 4, 84, 44));
    // The odd sizes leave halves, (100 − 31) / 2 = 34.5 and (50 − 11) / 2 = 19.5, and the position
    // is rounded down to whole pixels.
    EXPECT_EQ(centred->get_rect(), Rect2(34, 19, 31, 11));
    // Content margin 12 on the left, the border width (2) on the other sides.
    EXPECT_EQ(panel->get_combined_minimum_size(), Vector2(24, 14));
    EXPECT_EQ(framed->get_rect(), Rect2(12, 2, 86, 46));
}

// Item heights run from 20 to 24, so the two lines differ in height and the tallest item of each
// line shows in the positions and in the minimum.
TEST(ContainerLayout, FlowWrapsLinesAndGrowsItsMinimumHeight) {
    test::UiTree ui;
    auto* flow = ui.add<HFlowContainer>();
    flow->add_theme_constant_override("h_separation", 10);
    flow->add_theme_constant_override("v_separation", 5);
    std::vector<Control*> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(block(flow, {60, 20 + float(i)}));
    flow->set_size({200, 10});
    // The minimum height depends on how the items wrap at the given width, so the size is checked
    // only after a second pass.
    ui.layout();
    ui.layout();
    // 60 + 10 + 60 + 10 + 60 = 200 fits one line of three; the rest wraps.
    EXPECT_EQ(flow->get_line_count(), 2);
    EXPECT_EQ(items[2]->get_position(), Vector2(140, 0));
    // The first line is as tall as its third item, 22, and the vertical gap adds 5.
    EXPECT_EQ(items[3]->get_position(), Vector2(0, 27));
    EXPECT_EQ(items[3]->get_size().y, 24.0f);  // the line is as tall as its tallest
    // The minimum width is one item, since the others can wrap; the height is both lines and the
    // gap, 22 + 5 + 24 = 51, which overrides the 10 set above.
    EXPECT_EQ(flow->get_combined_minimum_size(), Vector2(60, 51));
    EXPECT_EQ(flow->get_size().y, 51.0f);
}

// Each edge is its anchor times the parent's size plus its offset. The rectangles are checked
// without a layout pass, so anchored controls must follow a resize immediately.
TEST(Anchors, FollowTheViewAndTheParentWhenTheyResize) {
    test::UiTree ui;
    // A corner button and a strip along the top edge, as a HUD places them.
    auto* corner = ui.add<Control>();
    corner->set_anchors_preset(Control::PRESET_BOTTOM_RIGHT);
    corner->set_offset(SIDE_LEFT, -113);
    corner->set_offset(SIDE_TOP, -105);
    corner->set_offset(SIDE_RIGHT, -37);
    corner->set_offset(SIDE_BOTTOM, -37);
    auto* strip = ui.add<Control>();
    strip->set_anchors_preset(Control::PRESET_TOP_WIDE);
    strip->set_offset(SIDE_LEFT, 320);
    strip->set_offset(SIDE_TOP, 14);
    strip->set_offset(SIDE_RIGHT, -176);
    strip->set_offset(SIDE_BOTTOM, 55);
    auto* centred = ui.add<Control>();
    centred->set_custom_minimum_size({100, 40});
    centred->set_anchors_and_offsets_preset(Control::PRESET_CENTER);
    auto* grows = ui.add<Control>();
    // Zero offsets put all four edges on the centre point (480, 270), so only the minimum size and
    // the grow directions decide the rectangle: 20 to either side horizontally, and 20 upwards
    // from 270.
    grows->set_anchors_preset(Control::PRESET_CENTER, true);
    grows->set_h_grow_direction(Control::GrowDirection::BOTH);
    grows->set_v_grow_direction(Control::GrowDirection::BEGIN);
    grows->set_custom_minimum_size({40, 20});

    // In the 960 by 540 view the left edge is 960 − 113 = 847 and the top 540 − 105 = 435; the
    // size, 113 − 37 by 105 − 37, does not depend on the view.
    EXPECT_EQ(corner->get_rect(), Rect2(847, 435, 76, 68));
    EXPECT_EQ(strip->get_rect(), Rect2(320, 14, 464, 41));
    EXPECT_EQ(centred->get_rect(), Rect2(430, 250, 100, 40));
    EXPECT_EQ(grows->get_rect(), Rect2(460, 250, 40, 20));
    // Resize notices: once per real change of size, none for a move or a size set again.
    int corner_resized = 0, strip_resized = 0;
    corner->resized.connect([&] { ++corner_resized; });
    strip->resized.connect([&] { ++strip_resized; });
    strip->set_size(strip->get_size());

    ui.view->set_size({1280, 720});
    // The corner control has both anchors of each axis on the same side, so it only moves; the
    // strip spans the width and goes from 464 to 1280 − 176 − 320 = 784.
    EXPECT_EQ(corner_resized, 0);
    EXPECT_EQ(strip_resized, 1);
    EXPECT_EQ(ui.screen->get_size(), Vector2(1280, 720));
    EXPECT_EQ(corner->get_rect(), Rect2(1167, 615, 76, 68));
    EXPECT_EQ(strip->get_rect(), Rect2(320, 14, 784, 41));
    EXPECT_EQ(centred->get_rect(), Rect2(590, 340, 100, 40));

    // The logical size of a content-scaled window counts, not its buffer.
    ui.view->set_size_2d_override({867, 390});
    EXPECT_EQ(ui.screen->get_size(), Vector2(867, 390));
    EXPECT_EQ(corner->get_rect(), Rect2(754, 285, 76, 68));
    EXPECT_EQ(strip_resized, 2);
    EXPECT_EQ(corner_resized, 0);

    // A child anchored inside a parent control follows it.
    auto* parent = ui.add<Control>();
    parent->set_size({200, 100});
    auto* fill = parent->add_child(std::make_unique<Control>());
    // The last argument insets every side by 8, which takes 16 off each dimension of the parent.
    fill->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_MINSIZE, 8);
    EXPECT_EQ(fill->get_rect(), Rect2(8, 8, 184, 84));
    parent->set_size({300, 50});
    EXPECT_EQ(fill->get_rect(), Rect2(8, 8, 284, 34));
}

TEST(Anchors, KeepingTheEdgeOrTheOffsetWhenAnAnchorMoves) {
    test::UiTree ui;
    auto* c = ui.add<Control>();
    c->set_position({100, 50});
    c->set_size({200, 100});
    // The edge stays where it is on screen: the offset is recomputed.
    c->set_anchor(SIDE_RIGHT, 1.0f);
    EXPECT_EQ(c->get_rect(), Rect2(100, 50, 200, 100));
    // The right edge is at 100 + 200 = 300, and an anchor of 1 measures from the view's width of
    // 960, giving −660.
    EXPECT_EQ(c->get_offset(SIDE_RIGHT), 300.0f - 960.0f);
    // Keeping the offset moves the edge with the anchor.
    c->set_anchor(SIDE_BOTTOM, 0.5f, true);
    // The bottom offset of 150 is now counted from half the view's height, 270, so the edge lands
    // at 420 while the top stays at 50.
    EXPECT_EQ(c->get_size().y, 270.0f + 150.0f - 50.0f);
    // Nothing that is not a number gets in.
    c->set_anchor(SIDE_LEFT, std::nanf(""));
    c->set_offset(SIDE_LEFT, std::numeric_limits<float>::infinity());
    // The y of 0 is a valid number, yet the position stays at (100, 50): one bad component rejects
    // the whole vector.
    c->set_position({std::nanf(""), 0});
    EXPECT_EQ(c->get_position(), Vector2(100, 50));
}

TEST(MinimumSize, TextChangesResizeTheirContainersAndWrappedLabelsGrowTaller) {
    test::UiTree ui;
    auto* column = ui.add<VBoxContainer>();
    column->set_size({200, 0});
    auto* title = column->add_child(std::make_unique<Label>("Quorvel"));
    auto* body = column->add_child(std::make_unique<Label>("короткий"));
    body->set_autowrap_mode(AutowrapMode::WORD);
    ui.layout();
    // The body is one short word here, so its height serves as the unit for the wrapped height
    // below.
    const float one_line = body->get_size().y;
    ASSERT_GT(one_line, 0.0f);
    const float title_w = title->get_combined_minimum_size().x;

    title->set_text("Quorvel — Quorvel — Quorvel — Quorvel");
    ui.layout();
    EXPECT_GT(title->get_combined_minimum_size().x, title_w);
    EXPECT_GE(column->get_size().x, title->get_combined_minimum_size().x);

    // A wrapped label is as wide as its parent gives it and as tall as its lines need.
    title->set_text("Q");
    ui.layout();
    column->set_size({120, 0});
    body->set_text("Начальная карта при подключении выбирает создатель лобби");
    ui.layout();
    // The wrapped height is known only once the label has its width, so the checks wait for a
    // second pass.
    ui.layout();
    EXPECT_EQ(column->get_size().x, 120.0f);
    EXPECT_GT(body->get_line_count(), 2);
    EXPECT_EQ(body->get_size().y, one_line * float(body->get_line_count()));
    EXPECT_GE(column->get_size().y, body->get_position().y + body->get_size().y);
}

TEST(MinimumSize, ABranchBuiltOutsideTheTreeIsMeasuredAgainInTheTreesThemeAndSoIsAThemeChange) {
    // Outside a tree a label has no font and a button or a spin box's field no boxes; their box
    // measures them there.
    test::UiTree ui;
    auto branch = std::make_unique<HBoxContainer>();
    auto* label = branch->add_child(std::make_unique<Label>("Вернуться к разделам?"));
    auto* button = branch->add_child(std::make_unique<Button>("Отмена"));
    button->set_custom_minimum_size({88, 0});
    auto* count = branch->add_child(std::make_unique<SpinBox>());
    // Asking for the minimum here makes the box measure its children before they have a theme;
    // that result must not survive the move into the tree.
    EXPECT_EQ(branch->get_combined_minimum_size().y, 0.0f);
    // Ownership moves to the screen but the controls stay where they are in memory, so label,
    // button and count remain valid.
    auto* box = ui.screen->add_child(std::move(branch));
    ui.layout();
    const Vector2 text = label->get_combined_minimum_size();
    const Vector2 caption = button->get_combined_minimum_size();
    const Vector2 field = count->get_line_edit()->get_combined_minimum_size();
    ASSERT_GT(text.y, 0.0f);
    // This and the next check also establish that the label is not the tallest child, which is why
    // the box's expected height compares only the button and the field.
    ASSERT_GT(caption.y, text.y) << "the button's boxes add their margins";
    ASSERT_GT(field.y, text.y);
    EXPECT_EQ(count->get_combined_minimum_size().y, field.y);
    const float sep = float(box->get_theme_constant("separation"));
    EXPECT_EQ(box->get_combined_minimum_size(), Vector2(text.x + caption.x + count->get_combined_minimum_size().x + 2 * sep,
                                                        std::max(caption.y, field.y)));
    EXPECT_EQ(box->get_size().y, std::max(caption.y, field.y));

    // The tree's theme changing to a larger text measures the label and its box again.
    ThemeRef larger = ui.gui().get_theme();
    // The reference points to the theme the tree already uses, so the size is changed in place and
    // the same object is set again.
    larger->set_default_font_size(32);
    ui.gui().set_theme(larger);
    ui.layout();
    EXPECT_GT(label->get_combined_minimum_size().y, text.y);
    EXPECT_GT(label->get_combined_minimum_size().x, text.x);
    EXPECT_GE(box->get_size().y, label->get_combined_minimum_size().y);
}
