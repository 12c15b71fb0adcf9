/*
 * Turns marked-up text into positioned, coloured pieces and draws them, scrolled by an internal
 * bar. set_text parses the markup into blocks, each a paragraph of styled runs or a table of
 * cells; layout wraps them to the content width and caches pieces, height and line count. The
 * measuring getters and _draw call layout first, and it works again only after dirty_ is set or
 * the width changes. update_bar measures the content, decides whether the bar shows and gives it
 * its range.
 */
#include "engine/ui/rich_text_label.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/scene/input_event.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/text_painter.h"
#include "engine/ui/v_scroll_bar.h"

namespace qrv {

namespace {

constexpr std::string_view TYPES[] = {"RichTextLabel", "Control"};
constexpr int32_t MAX_COLUMNS = 64;

std::optional<Color> named_color(std::string_view s) {
    static const std::pair<std::string_view, Color> NAMES[] = {
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"red", {1, 0.25f, 0.25f, 1}},
        {"green", {0.4f, 0.85f, 0.4f, 1}},
        {"blue", {0.4f, 0.55f, 1, 1}},
        {"yellow", {1, 0.9f, 0.3f, 1}},
        {"gray", {0.6f, 0.6f, 0.6f, 1}},
        {"grey", {0.6f, 0.6f, 0.6f, 1}},
        {"gold", Color::from_rgba8(0xef, 0xcf, 0x8f)},
        {"orange", {1, 0.6f, 0.2f, 1}},
    };
    for (const auto& [name, c] : NAMES)
        if (s == name) return c;
    return Color::from_html(s);
}

// Copies the view because strtod needs a terminated string, then demands that all of it was read:
// "12" passes, while "12px", an empty string, "inf" and "nan" are refused and leave `out`
// untouched.
bool parse_number(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string t(s);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

struct Token {
    std::string text;
    size_t run;
    bool space;
};

}  // namespace

// The bar is added before set_text, because update_bar at its end does nothing while bar_ is null.
// The child list owns the bar; bar_ only points at it.
RichTextLabel::RichTextLabel(std::string text) : Control(std::string()) {
    set_mouse_filter(MouseFilter::STOP);
    auto bar = std::make_unique<VScrollBar>("Scroll");
    bar->hide();
    bar_ = add_internal_child(std::move(bar));
    // Scrolling only shifts finished pieces in _draw, so a redraw is enough and the layout stays
    // valid.
    bar_->value_changed.connect([this](double) { queue_redraw(); });
    set_text(std::move(text));
}

RichTextLabel::~RichTextLabel() = default;

std::span<const std::string_view> RichTextLabel::get_theme_type_chain() const {
    return TYPES;
}

// The order matters: parse rebuilds blocks_, and dirty_ must be set before the two updates, which
// may measure the content. At an unchanged width, layout would otherwise keep the old pieces.
void RichTextLabel::set_text(std::string bbcode) {
    text_ = std::move(bbcode);
    parse();
    dirty_ = true;
    queue_redraw();
    update_minimum_size();
    update_bar();
}

// Parses the joined text from its start, so a tag left open earlier also covers the appended part,
// and a tag split between two calls is recognised once it is complete.
void RichTextLabel::append_text(std::string_view bbcode) {
    set_text(text_ + std::string(bbcode));
}

void RichTextLabel::clear() {
    set_text({});
}

void RichTextLabel::set_fit_content(bool fit) {
    fit_content_ = fit;
    update_minimum_size();
    update_bar();
}

void RichTextLabel::set_scroll_active(bool active) {
    scroll_active_ = active;
    update_bar();
}

// Reads text_ once, collecting characters in buf and cutting a run whenever the style or paragraph
// changes. Paragraphs outside tables grow in cur until end_paragraph moves them to blocks_; text
// in a cell goes straight into the last block's last cell.
void RichTextLabel::parse() {
    blocks_.clear();
    struct Open {
        std::string name;
        Style style;
    };
    // Both stacks keep a bottom entry that is never popped, so back() is valid even after stray
    // closing tags.
    std::vector<Open> styles{{"", Style{}}};
    std::vector<HorizontalAlignment> aligns{HorizontalAlignment::LEFT};
    Paragraph cur;
    bool in_table = false, in_cell = false, after_table = false;
    std::string buf;
    auto target = [&]() -> Paragraph& {
        if (in_table && in_cell) return blocks_.back().table.cells.back().paragraphs.back();
        return cur;
    };
    // Must run before the style or the place of the text changes, since the run takes the style on
    // top of the stack at this moment. Text between the cells of a table is dropped.
    auto flush = [&] {
        if (buf.empty()) return;
        if (!in_table || in_cell) target().runs.push_back({buf, styles.back().style});
        buf.clear();
    };
    // Outside a table this stores cur, an empty one only with keep_empty: a line break keeps blank
    // lines, while alignment and table tags leave none. In a cell it starts another paragraph;
    // between cells it only flushes.
    auto end_paragraph = [&](bool keep_empty) {
        flush();
        if (in_table) {
            if (in_cell) blocks_.back().table.cells.back().paragraphs.push_back(Paragraph{{}, aligns.back()});
            return;
        }
        if (!cur.runs.empty() || keep_empty) {
            Block b;
            b.paragraph = std::move(cur);
            blocks_.push_back(std::move(b));
        }
        cur = Paragraph{{}, aligns.back()};
    };
    // Closes the innermost tag of that name together with all opened inside it: in
    // "[b][color=red]x[/b]y" the y is neither bold nor red, and a later [/color] finds nothing to
    // close.
    auto close = [&](std::string_view name) {
        for (size_t k = styles.size(); k-- > 1;)
            if (styles[k].name == name) {
                styles.resize(k);
                return true;
            }
        return false;
    };
    const std::string_view s = text_;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n') {
            // One line break directly after [/table] is swallowed, as it would otherwise add an
            // empty paragraph below the table.
            if (after_table) {
                after_table = false;
                continue;
            }
            if (in_table && !in_cell) continue;
            end_paragraph(true);
            continue;
        }
        after_table = false;
        if (c != '[') {
            if (!in_table || in_cell) buf += c;
            continue;
        }
        const size_t close_at = s.find(']', i + 1);
        if (close_at == std::string_view::npos) {
            buf += c;
            continue;
        }
        const std::string_view tag = s.substr(i + 1, close_at - i - 1);
        bool known = true;
        if (tag == "lb") {
            buf += '[';
        } else if (tag == "rb") {
            buf += ']';
        } else if (tag == "br") {
            end_paragraph(true);
        } else if (tag == "b") {
            flush();
            Style st = styles.back().style;
            st.bold = true;
            styles.push_back({"b", st});
        } else if (tag == "i" || tag == "u") {
            flush();
            styles.push_back({std::string(tag), styles.back().style});
        } else if (tag.rfind("color=", 0) == 0) {
            std::optional<Color> col = named_color(tag.substr(6));
            if (!col) {
                known = false;
            } else {
                flush();
                Style st = styles.back().style;
                st.has_color = true;
                st.color = *col;
                styles.push_back({"color", st});
            }
        } else if (tag.rfind("font_size=", 0) == 0) {
            double v = 0.0;
            // The range is checked on the double, before the cast that drops the fraction: 14.9
            // gives 14, and 0.5 is refused.
            if (!parse_number(tag.substr(10), v) || v < 1.0 || v > double(Font::MAX_SIZE)) {
                known = false;
            } else {
                flush();
                Style st = styles.back().style;
                st.size = int32_t(v);
                styles.push_back({"font_size", st});
            }
        } else if (tag == "center" || tag == "right" || tag == "left") {
            // The text so far ends its paragraph under the old alignment. end_paragraph has by
            // then given the new paragraph that same alignment, hence the assignment after the
            // push.
            end_paragraph(false);
            aligns.push_back(tag == "center"  ? HorizontalAlignment::CENTER
                             : tag == "right" ? HorizontalAlignment::RIGHT
                                              : HorizontalAlignment::LEFT);
            target().align = aligns.back();
        } else if (tag == "/center" || tag == "/right" || tag == "/left") {
            end_paragraph(false);
            // Any of the three closing tags takes off the innermost alignment, whichever tag
            // opened it.
            if (aligns.size() > 1) aligns.pop_back();
            target().align = aligns.back();
        } else if (tag.rfind("table=", 0) == 0 && !in_table) {
            double v = 0.0;
            if (!parse_number(tag.substr(6), v) || v < 1.0) {
                known = false;
            } else {
                end_paragraph(false);
                Block b;
                b.is_table = true;
                // Clamping before the cast bounds the per-column arrays made in layout: 2.7 gives
                // 2 and 1000 gives 64.
                b.table.columns = int32_t(std::min(v, double(MAX_COLUMNS)));
                blocks_.push_back(std::move(b));
                in_table = true;
            }
        } else if (in_table && (tag == "cell" || tag.rfind("cell ", 0) == 0)) {
            flush();
            Cell cell;
            cell.paragraphs.push_back(Paragraph{{}, aligns.back()});
            if (tag.size() > 5) {
                const std::string_view arg = tag.substr(5);
                double v = 0.0;
                if (arg.rfind("expand=", 0) == 0 && parse_number(arg.substr(7), v) && v >= 0.0)
                    cell.expand = float(v);
            }
            blocks_.back().table.cells.push_back(std::move(cell));
            in_cell = true;
        } else if (in_table && tag == "/cell") {
            flush();
            in_cell = false;
        } else if (in_table && tag == "/table") {
            flush();
            in_table = false;
            in_cell = false;
            after_table = true;
        } else if (tag.size() > 1 && tag[0] == '/' &&
                   (tag == "/b" || tag == "/i" || tag == "/u" || tag == "/color" || tag == "/font_size")) {
            flush();
            close(tag.substr(1));
        } else {
            known = false;
        }
        // A known tag is skipped as a whole. Otherwise only the bracket is stored and reading goes
        // on right behind it, so the rest of "[foo]" arrives as plain characters.
        if (known) {
            i = close_at;
        } else {
            buf += c;  // shown as text
        }
    }
    // Flushed while in_table still holds, so the text of a cell left open at the end stays in that
    // cell.
    flush();
    in_table = false;
    // A closing line break leaves one empty line after it.
    if (!cur.runs.empty() || (!text_.empty() && text_.back() == '\n' && !after_table)) {
        Block b;
        b.paragraph = std::move(cur);
        blocks_.push_back(std::move(b));
    }
}

const Font* RichTextLabel::font_for(const Style& s) const {
    FontRef f = get_theme_font(s.bold ? "bold_font" : "normal_font");
    return f.get();
}

int32_t RichTextLabel::size_for(const Style& s) const {
    return s.size > 0 ? s.size : get_theme_font_size("normal_font_size");
}

// The width on one line, rounded up so that a column of this width is not a fraction too narrow.
float RichTextLabel::natural_width(const Paragraph& p) const {
    float w = 0.0f;
    for (const Run& r : p.runs)
        if (const Font* f = font_for(r.style)) w += TextLayout::width(*f, r.text, size_for(r.style));
    return std::ceil(w);
}

// Gives the least width that layout lets a shared or shrunk table column have. Each run is
// measured alone, so a word that changes style halfway counts as two.
float RichTextLabel::longest_word(const Paragraph& p) const {
    float best = 0.0f;
    for (const Run& r : p.runs) {
        const Font* f = font_for(r.style);
        if (!f) continue;
        size_t from = 0;
        while (from <= r.text.size()) {
            size_t sp = r.text.find(' ', from);
            if (sp == std::string::npos) sp = r.text.size();
            if (sp > from)
                best = std::max(best, TextLayout::width(*f, std::string_view(r.text).substr(from, sp - from),
                                                        size_for(r.style)));
            from = sp + 1;
        }
    }
    return std::ceil(best);
}

// Wraps greedily and returns the height, with line_separation between lines but not after the
// last. It adds to `out` and `lines` rather than replacing them, so layout can call it for one
// paragraph after another; either may be null.
float RichTextLabel::layout_paragraph(const Paragraph& p, float x0, float y0, float width,
                                      std::vector<Piece>* out, int32_t* lines) const {
    std::vector<Token> tokens;
    for (size_t ri = 0; ri < p.runs.size(); ++ri) {
        const std::string& t = p.runs[ri].text;
        size_t i = 0;
        // Splits the run into alternating stretches of blanks and non-blanks: "ab cd" gives three
        // tokens. A token never spans two runs, so it has one font, size and colour.
        while (i < t.size()) {
            const bool space = t[i] == ' ' || t[i] == '\t';
            size_t j = i;
            while (j < t.size() && ((t[j] == ' ' || t[j] == '\t') == space))
                ++j;
            tokens.push_back({t.substr(i, j - i), ri, space});
            i = j;
        }
    }
    FontRef def = get_theme_font("normal_font");
    const int32_t def_size = get_theme_font_size("normal_font_size");
    const float spacing = float(get_theme_constant("line_separation"));
    float y = y0;
    int32_t count = 0;
    size_t k = 0;
    // The test comes last so that an empty paragraph also gets one line, which gives blank lines
    // their height.
    do {
        // One line: as many tokens as fit (at least one word).
        std::vector<std::pair<size_t, float>> line;  // token, width
        float w = 0.0f;
        bool has_word = false;
        while (k < tokens.size()) {
            const Token& t = tokens[k];
            const Style& st = p.runs[t.run].style;
            const Font* f = font_for(st);
            const float tw = f ? TextLayout::width(*f, t.text, size_for(st)) : 0.0f;
            if (t.space && line.empty()) {
                ++k;
                continue;
            }
            // The first word goes in even if it is too wide; refusing it would make no progress.
            // At width 100, words of 60 and 50 with a blank of 5 come to 115, so the second starts
            // the next line. A width of 0 turns wrapping off.
            if (!t.space && has_word && w + tw > width && width > 0.0f) break;
            line.push_back({k, tw});
            w += tw;
            has_word = has_word || !t.space;
            ++k;
        }
        // Trailing blanks are taken off w, or centred and right-aligned lines would sit too far
        // left.
        while (!line.empty() && tokens[line.back().first].space) {
            w -= line.back().second;
            line.pop_back();
        }
        // The default font sets the height of an empty line only; otherwise both values start at
        // 0, so a line of small text can be lower than a default one.
        float ascent = def ? def->get_ascent(def_size) : 0.0f;
        float height = def ? def->get_height(def_size) : 0.0f;
        if (!line.empty()) {
            ascent = 0.0f;
            height = 0.0f;
        }
        for (const auto& [ti, tw] : line) {
            const Style& st = p.runs[tokens[ti].run].style;
            if (const Font* f = font_for(st)) {
                ascent = std::max(ascent, f->get_ascent(size_for(st)));
                height = std::max(height, f->get_height(size_for(st)));
            }
        }
        float x = x0;
        if (p.align == HorizontalAlignment::CENTER)
            x += std::floor((width - w) / 2.0f);
        else if (p.align == HorizontalAlignment::RIGHT)
            x += width - w;
        if (out) {
            for (const auto& [ti, tw] : line) {
                const Style& st = p.runs[tokens[ti].run].style;
                const Color color = st.has_color ? st.color : get_theme_color("default_color");
                Piece* last = out->empty() ? nullptr : &out->back();
                // Neighbours of one style on one line draw as one piece.
                if (last && last->bold == st.bold && last->size == size_for(st) && last->color == color &&
                    last->position.y == std::round(y + ascent) &&
                    std::fabs(last->position.x + last->width - x) < 0.01f) {
                    last->text += tokens[ti].text;
                    last->width += tw;
                } else {
                    out->push_back(
                        {tokens[ti].text, {x, std::round(y + ascent)}, tw, size_for(st), color, st.bold});
                }
                x += tw;
            }
        }
        y += height;
        ++count;
        if (k < tokens.size()) y += spacing;
    } while (k < tokens.size());
    if (lines) *lines += count;
    return y - y0;
}

Rect2 RichTextLabel::content_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("normal")) r = s->get_content_rect(r);
    if (bar_ && bar_->is_visible()) r.size.x = std::max(0.0f, r.size.x - bar_->get_combined_minimum_size().x);
    return r;
}

// Const because getters call it; it fills only the mutable cache. The width check catches a bar
// that appears or goes, while text and theme changes may keep the width and need dirty_.
void RichTextLabel::layout() const {
    const float width = content_rect().size.x;
    if (!dirty_ && width == laid_width_) return;
    dirty_ = false;
    laid_width_ = width;
    pieces_.clear();
    lines_ = 0;
    const float hsep = float(get_theme_constant("table_h_separation"));
    const float vsep = float(get_theme_constant("table_v_separation"));
    const float spacing = float(get_theme_constant("line_separation"));
    float y = 0.0f;
    for (size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& b = blocks_[bi];
        if (bi > 0) y += spacing;
        if (!b.is_table) {
            y += layout_paragraph(b.paragraph, 0.0f, y, width, &pieces_, &lines_);
            continue;
        }
        const Table& t = b.table;
        const int32_t cols = t.columns;
        // Cells fill the columns in turn: of 3 columns, cell 5 lies in column 2, both counted from
        // 0. A column takes the widest text, the longest word and the largest share among its
        // cells.
        std::vector<float> natural(size_t(cols), 0.0f), minw(size_t(cols), 0.0f), expand(size_t(cols), 0.0f);
        for (size_t ci = 0; ci < t.cells.size(); ++ci) {
            const size_t col = ci % size_t(cols);
            for (const Paragraph& p : t.cells[ci].paragraphs) {
                natural[col] = std::max(natural[col], natural_width(p));
                minw[col] = std::max(minw[col], longest_word(p));
            }
            expand[col] = std::max(expand[col], t.cells[ci].expand);
        }
        const float avail = std::max(0.0f, width - hsep * float(cols - 1));
        std::vector<float> widths = natural;
        float total_expand = 0.0f;
        bool all_expand = true;
        for (int32_t c = 0; c < cols; ++c) {
            total_expand += expand[size_t(c)];
            all_expand = all_expand && expand[size_t(c)] > 0.0f;
        }
        float total = 0.0f;
        for (float w : natural)
            total += w;
        // With a share on every column the natural widths are ignored: 300 at shares 1 and 2 gives
        // 100 and 200. The longest word still sets a lower limit, so the sum can exceed avail.
        if (all_expand && total_expand > 0.0f) {
            for (int32_t c = 0; c < cols; ++c)
                widths[size_t(c)] =
                    std::max(minw[size_t(c)], std::floor(avail * expand[size_t(c)] / total_expand));
        } else if (total <= avail) {
            // Natural widths of 50 and 70 in 200 leave 80, handed out by share; with shares 0 and
            // 1 the columns become 50 and 150.
            const float extra = avail - total;
            if (total_expand > 0.0f)
                for (int32_t c = 0; c < cols; ++c)
                    widths[size_t(c)] += std::floor(extra * expand[size_t(c)] / total_expand);
        } else if (total > 0.0f) {
            // Too wide, so columns shrink in proportion: 300 and 100 in 200 become 150 and 50,
            // unless a longer word holds one wider.
            for (int32_t c = 0; c < cols; ++c)
                widths[size_t(c)] = std::max(minw[size_t(c)], std::floor(natural[size_t(c)] * avail / total));
        }
        std::vector<float> xs(size_t(cols), 0.0f);
        for (int32_t c = 1; c < cols; ++c)
            xs[size_t(c)] = xs[size_t(c - 1)] + widths[size_t(c - 1)] + hsep;
        // Rounds up, so an unfinished last row counts: 5 cells in 2 columns make 3 rows.
        const size_t rows = (t.cells.size() + size_t(cols) - 1) / size_t(cols);
        for (size_t r = 0; r < rows; ++r) {
            if (r > 0) y += vsep;
            float row_h = 0.0f;
            int32_t row_lines = 0;
            for (int32_t c = 0; c < cols; ++c) {
                const size_t ci = r * size_t(cols) + size_t(c);
                if (ci >= t.cells.size()) break;
                float cy = y;
                int32_t cell_lines = 0;
                for (const Paragraph& p : t.cells[ci].paragraphs)
                    cy += layout_paragraph(p, xs[size_t(c)], cy, widths[size_t(c)], &pieces_, &cell_lines);
                // Cells of a row stand side by side, so the tallest sets its height and the one
                // with most lines its line count.
                row_h = std::max(row_h, cy - y);
                row_lines = std::max(row_lines, cell_lines);
            }
            lines_ += row_lines;
            y += row_h;
        }
    }
    height_ = std::ceil(y);
}

float RichTextLabel::get_content_height() const {
    layout();
    return height_;
}

int32_t RichTextLabel::get_line_count() const {
    layout();
    return lines_;
}

const std::vector<RichTextLabel::Piece>& RichTextLabel::get_pieces() const {
    layout();
    return pieces_;
}

std::string RichTextLabel::get_parsed_text() const {
    std::string out;
    auto para = [&](const Paragraph& p) {
        for (const Run& r : p.runs)
            out += r.text;
    };
    for (size_t bi = 0; bi < blocks_.size(); ++bi) {
        if (bi > 0) out += '\n';
        const Block& b = blocks_[bi];
        if (!b.is_table) {
            para(b.paragraph);
            continue;
        }
        for (size_t ci = 0; ci < b.table.cells.size(); ++ci) {
            if (ci > 0) out += (ci % size_t(b.table.columns) == 0) ? '\n' : '\t';
            const auto& ps = b.table.cells[ci].paragraphs;
            for (size_t pi = 0; pi < ps.size(); ++pi) {
                // Joined by a space, since a line break here would read as a new table row.
                if (pi > 0) out += ' ';
                para(ps[pi]);
            }
        }
    }
    return out;
}

// With fit_content_ this lays the text out at the present width, so the result depends on that
// width; _notification therefore asks for an update after a resize.
Vector2 RichTextLabel::get_minimum_size() const {
    Vector2 m;
    if (StyleBoxRef s = get_theme_stylebox("normal")) m = s->get_minimum_size();
    if (fit_content_) m.y += get_content_height();
    return m;
}

// Measures in a fixed order, because content_rect is narrower while the bar is visible: hide,
// measure, and if the text is too tall, show and measure again.
void RichTextLabel::update_bar() {
    if (!bar_) return;
    const Rect2 full = [&] {
        Rect2 r({}, get_size());
        if (StyleBoxRef s = get_theme_stylebox("normal")) r = s->get_content_rect(r);
        return r;
    }();
    bool show = false;
    if (scroll_active_ && !fit_content_) {
        // Measure without the bar first; the bar narrows the text, which may make it taller.
        bar_->hide();
        dirty_ = true;
        show = get_content_height() > full.size.y + 0.5f;
    }
    // Shown, the bar narrows the text: its range is the height measured beside it.
    if (show) bar_->show();
    dirty_ = true;
    // A content height of 0 makes fit_right_edge hide the bar and put the scroll position back to
    // 0.
    bar_->fit_right_edge(show ? get_content_height() : 0.0f, full.size.y);
}

void RichTextLabel::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_RESIZED || what == NOTIFICATION_THEME_CHANGED) {
        // A new theme can change fonts and spacing at the same width, which the width check in
        // layout would miss.
        dirty_ = true;
        update_bar();
        if (fit_content_) update_minimum_size();
    }
}

void RichTextLabel::_gui_input(InputEvent& event) {
    auto* mb = event.as<InputEventMouseButton>();
    if (!mb || !mb->pressed || !bar_->is_visible()) return;
    if (mb->button_index != MouseButton::WHEEL_UP && mb->button_index != MouseButton::WHEEL_DOWN) return;
    const double before = bar_->get_value();
    // One notch moves three font sizes, at least 8: a size of 16 gives 48.
    const double line = std::max(8.0, double(get_theme_font_size("normal_font_size")) * 3.0);
    bar_->set_value(before + (mb->button_index == MouseButton::WHEEL_UP ? -line : line));
    // At either end the value does not move, and the event stays unaccepted.
    if (bar_->get_value() != before) accept_event();
}

void RichTextLabel::_draw() {
    if (StyleBoxRef s = get_theme_stylebox("normal")) s->draw(*this, Rect2({}, get_size()));
    layout();
    const Rect2 content = content_rect();
    const float scroll = bar_->is_visible() ? float(bar_->get_value()) : 0.0f;
    for (const Piece& p : pieces_) {
        const Vector2 at = content.position + p.position - Vector2{0.0f, std::round(scroll)};
        // Margins around the baseline allow for descent and ascent: at size 16 a piece is skipped
        // when its baseline is more than 16 above the top or more than 24 below the bottom.
        if (at.y + float(p.size) < content.position.y || at.y - float(p.size) * 1.5f > content.end().y)
            continue;
        FontRef f = get_theme_font(p.bold ? "bold_font" : "normal_font");
        if (!f) continue;
        TextPainter::draw_line(*this, *f, at.round(), p.text, p.size, p.color, 0, {0, 0, 0, 1}, &content);
    }
}

}  // namespace qrv
