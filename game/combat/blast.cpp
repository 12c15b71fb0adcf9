/*
 * Draws explosions and the marks they leave. insert() puts one shared Impact into marks_, for the
 * crater or scorch, and while it is young also into bursts_, for dirt and smoke. The physics step
 * ages and removes them and asks for redraws. draw_ground() paints marks and landed clods on a
 * child node below, while _draw() paints clouds and flying clods on this node. Shapes and paths
 * are computed from the impact's id and age at each draw, so no particle state is stored.
 */
#include "game/combat/blast.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/stable_hash.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "game/combat/mark_rows.h"
#include "game/rig/rig_pictures.h"

namespace qrv::combat {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float lerp(float a, float b, float w) {
    return a + (b - a) * w;
}

// Needs a and b to differ. With 0.62 and 1.06, an x of 0.84 lies halfway and gives 0.5.
float smoothstep(float a, float b, float x) {
    float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// The enum's value indexes the per-profile tables and is also written into snapshots, so
// reordering the profiles affects both.
size_t index_of(Blast::Profile p) {
    return size_t(p);
}

Vector2 rounded(Vector2 p) {
    return {std::round(p.x), std::round(p.y)};
}

}  // namespace

Blast::Blast() {
    set_name("BlastEffects");
}

Blast::~Blast() = default;

// Gives a repeatable value from 0 to 1, both included, in 4096 steps. The salt separates uses: two
// uses sharing a salt for the same id and index would vary in step.
float Blast::sample(int64_t id, int64_t index, int64_t salt) {
    uint64_t h = hash_ints({id, index, salt});
    return float(h % 4096u) / 4095.0f;
}

std::shared_ptr<Image> Blast::make_cloud_image() {
    auto image = Image::create(34, 24, Image::Format::RGBA8);
    for (int x = 0; x <= 32; x += 2)
        for (int y = 0; y <= 22; y += 2) {
            // Distance from the centre in ellipse units, roughened by up to 0.135 either way. Up
            // to 0.62 the cloud is solid and from 1.06 it is empty. One value fills a 2 by 2
            // block, and the white pixels let draw_clouds tint them.
            float edge = Vector2((float(x) - 16.0f) / 16.0f, (float(y) - 11.0f) / 11.0f).length() +
                         (sample(x, y, 11) - 0.5f) * 0.27f;
            float opacity = 1.0f - smoothstep(0.62f, 1.06f, edge);
            if (opacity <= 0.0f) continue;
            for (int dx = 0; dx < 2; ++dx)
                for (int dy = 0; dy < 2; ++dy) image->set_pixel(x + dx, y + dy, Color(1, 1, 1, opacity));
        }
    return image;
}

std::shared_ptr<Image> Blast::make_scorch_image() {
    auto image = Image::create(44, 24, Image::Format::RGBA8);
    for (int x = 0; x < 44; ++x)
        for (int y = 0; y < 24; ++y) {
            // Halving the coordinates gives each 2 by 2 block one fleck, which both roughens the
            // edge and sets the darkness.
            float fleck = sample(x / 2, y / 2, 9);
            float edge = Vector2((float(x) - 22.0f) / 21.0f, (float(y) - 12.0f) / 10.0f).length() +
                         (fleck - 0.5f) * 0.41f;
            float opacity = (1.0f - smoothstep(0.1f, 1.02f, edge)) * lerp(0.32f, 0.76f, fleck);
            if (opacity > 0.0f) image->set_pixel(x, y, Color(0.15f, 0.12f, 0.09f, opacity));
        }
    return image;
}

void Blast::_ready() {
    cloud_ = ImageTexture::create_from_image(*make_cloud_image());
    scorch_ = ImageTexture::create_from_image(*make_scorch_image());
    rig::RigPictures& pictures = *rig::RigPictures::of(*this);
    clods_ = pictures.texture(CLODS);
    crater_ = pictures.texture(CRATER);
    heavy_crater_ = pictures.texture(HEAVY_CRATER);
    set_texture_filter(TextureFilterMode::NEAREST);
    auto ground = std::make_unique<Node2D>("GroundMarks");
    ground->set_z_index(-1);
    ground->set_z_as_relative(false);
    ground->set_texture_filter(TextureFilterMode::NEAREST);
    ground_ = add_child(std::move(ground));
    ground_->draw.connect(this, [this] { draw_ground(); });
    // Impacts may have been added before this node was ready, so stepping starts only if there are
    // marks.
    set_physics_process(!marks_.empty());
}

void Blast::add_impact(Vector2 center, Profile profile) {
    insert(serial_ + 1, center, profile, 0.0f);
    serial_ += 1;
}

void Blast::insert(int64_t id, Vector2 center, Profile profile, float age) {
    auto impact = std::make_shared<Impact>();
    impact->id = id;
    impact->center = center;
    impact->profile = profile;
    impact->age = age;
    impact->clod_count = PARTICLE_COUNTS[index_of(profile)];
    // Odd and even ids mirror the dirt left to right.
    impact->flip = id % 2 == 0 ? -1.0f : 1.0f;
    marks_.push_back(impact);
    // At least one mark is kept even when the limit is zero or negative; the oldest go first.
    // Preserved craters count toward the limit too.
    int limit = std::max(1, mark_limit);
    while (int(marks_.size()) > limit) marks_.erase(marks_.begin());
    // An impact that arrives already old, as from a snapshot, leaves its mark without throwing
    // dirt.
    if (age < DIRT_LIVES[index_of(profile)]) {
        bursts_.push_back(impact);
        while (int(bursts_.size()) > MAX_BURSTS) bursts_.erase(bursts_.begin());
        share_clods();
    }
    set_physics_process(true);
    refresh_view(true);
}

// Shares out the clod budget from the newest burst to the oldest. With a budget of 100 and three
// bursts of 40, the oldest keeps 20. Counts only shrink, so a burst does not regain clods later.
void Blast::share_clods() {
    int budget = MAX_DEBRIS;
    for (size_t i = bursts_.size(); i-- > 0;) {
        Impact& burst = *bursts_[i];
        burst.clod_count = std::min(burst.clod_count, budget);
        budget -= burst.clod_count;
    }
}

bool Blast::preserved(const Impact& mark) const {
    return preserve_craters && mark.profile != Profile::GRENADE;
}

void Blast::_physics_process(double delta) {
    float step = float(delta);
    bool dirty = false;
    for (auto& mark : marks_) mark->age += step;
    // Walking backwards keeps an erase from shifting entries not yet visited.
    for (size_t i = bursts_.size(); i-- > 0;)
        if (bursts_[i]->age >= DIRT_LIVES[index_of(bursts_[i]->profile)]) {
            bursts_.erase(bursts_.begin() + ptrdiff_t(i));
            dirty = true;
        }
    for (size_t i = marks_.size(); i-- > 0;) {
        const Impact& mark = *marks_[i];
        if (preserved(mark)) continue;
        float life = MARK_LIVES[index_of(mark.profile)];
        if (mark.age >= life) {
            marks_.erase(marks_.begin() + ptrdiff_t(i));
            dirty = true;
        } else if (mark.age + step >= life - 1.0f) {
            dirty = true;  // fading through its last second
        }
    }
    // The refresh still follows, so the last mark's removal reaches the picture.
    if (marks_.empty()) set_physics_process(false);
    refresh_view(dirty);
}

Rect2 Blast::current_visible_world() const {
    if (!is_inside_tree()) return {};
    Rect2 screen = get_viewport_rect();
    return get_canvas_transform().affine_inverse().xform(screen);
}

void Blast::refresh_view(bool ground_dirty) {
    ground_dirty_ = ground_dirty_ || ground_dirty;
    Rect2 now = current_visible_world();
    // The ground is culled to the visible area, so a moved view needs a redraw even if no mark
    // changed. Live bursts need one as well, since their clods land there.
    if (now.position != visible_world_.position || now.size != visible_world_.size || ground_dirty_ ||
        !bursts_.empty()) {
        visible_world_ = now;
        ground_dirty_ = false;
        if (ground_) ground_->queue_redraw();
    }
    queue_redraw();
}

Array Blast::snapshot() const {
    Array rows;
    rows.reserve(marks_.size());
    for (const auto& mark : marks_)
        rows.push_back(Variant(Array{Variant(mark->id), Variant(mark->center), Variant(int(mark->profile)),
                                     Variant(double(mark->age))}));
    return rows;
}

void Blast::apply_snapshot(const Variant& value) {
    for (const MarkRows::Row& row : MarkRows::read(value, serial_, MARK_LIVES)) {
        // Taking over the row's id lets local impacts continue the numbering from there.
        serial_ = row.id;
        Profile p = Profile(row.profile);
        insert(row.id, row.center, p, row.age);
        // Only a fresh impact is announced; one first received at age 5 just appears as a mark.
        if (row.age < 1.0f) remote_impact.emit(row.center, TERRAIN_EFFECT_SIZES[index_of(p)]);
    }
}

void Blast::draw_ground() {
    if (!ground_) return;
    // Marks are tested by their centre, so the margin must exceed half the widest picture: a heavy
    // variant at full scale is 167 * 1.24, about 207 wide, or 104 to each side.
    Rect2 area = visible_world_.grow(130.0f);
    for (const auto& mark_ptr : marks_) {
        const Impact& mark = *mark_ptr;
        if (!area.has_point(mark.center)) continue;
        float opacity =
            preserved(mark) ? 1.0f : std::clamp(MARK_LIVES[index_of(mark.profile)] - mark.age, 0.0f, 1.0f);
        Vector2 c = rounded(mark.center);
        if (mark.profile != Profile::GRENADE && !crater_variants.empty()) {
            int64_t n = int64_t(crater_variants.size());
            // The remainder of a negative number is negative in C++, so n is added before the
            // second one. With 4 variants, id 3 picks 1 and id -3 picks 3.
            int64_t pick = ((11 * mark.id) % n + n) % n;
            Vector2 size = mark.profile == Profile::HEAVY ? Vector2{167, 106} : Vector2{72, 44};
            size *= lerp(0.76f, 1.24f, sample(mark.id, 1, 40));
            ground_->draw_texture_rect(crater_variants[size_t(pick)], Rect2(c - size * 0.5f, size), false,
                                       Color(1, 1, 1, opacity));
        } else if (mark.profile == Profile::GRENADE) {
            ground_->draw_texture_rect(scorch_, Rect2(c - Vector2{22, 12}, {44, 24}), false,
                                       Color(1, 1, 1, 0.8f * opacity));
        } else if (mark.profile == Profile::MEDIUM) {
            ground_->draw_texture_rect(crater_, Rect2(c + Vector2{-27, -28}, {54, 44}), false,
                                       Color(1, 1, 1, opacity));
        } else {
            ground_->draw_texture_rect(heavy_crater_, Rect2(c + Vector2{-90, -58}, {180, 114}), false,
                                       Color(1, 1, 1, opacity));
        }
    }
    // Together the margins make 240, the farthest a heavy clod can land from its centre.
    Rect2 clod_area = area.grow(110.0f);
    for (const auto& burst : bursts_)
        if (clod_area.has_point(burst->center)) draw_clods(*burst, true, *ground_);
}

void Blast::_draw() {
    // The margin is wider here because heavy smoke climbs up to 85 * 2.35, about 200 pixels, above
    // the centre.
    Rect2 area = visible_world_.grow(260.0f);
    for (const auto& burst : bursts_) {
        if (!area.has_point(burst->center)) continue;
        draw_clouds(*burst);
        draw_clods(*burst, false, *this);
    }
}

// Called twice per burst, for landed clods on the ground node and for flying ones on this node.
// The same flight test splits them, so a clod is drawn in one place at a time.
void Blast::draw_clods(const Impact& burst, bool landed, CanvasItem& on) {
    // Angles are spaced by the full count, not the reduced clod_count, so a burst that loses clods
    // to the budget keeps the rest on their paths.
    const int n = PARTICLE_COUNTS[index_of(burst.profile)];
    const bool heavy = burst.profile == Profile::HEAVY;
    const bool grenade = burst.profile == Profile::GRENADE;
    const float opacity = std::clamp(DIRT_LIVES[index_of(burst.profile)] - burst.age, 0.0f, 1.0f);
    const float square = heavy ? 16.0f : grenade ? 8.0f : 12.0f;
    for (int i = 0; i < burst.clod_count; ++i) {
        // Flight times run from 0.48 to 0.80 seconds: clod 1 has 37 % 33 = 4 and flies 0.52. Heavy
        // blasts replace this, and grenades shorten it.
        float flight = 0.48f + float((37 * i) % 33) * 0.01f;
        if (heavy) flight = 0.8f + 0.7f * sample(burst.id, i, 1);
        if (grenade) flight *= 0.72f;
        if ((burst.age >= flight) != landed) continue;
        float phase = std::clamp(burst.age / flight, 0.0f, 1.0f);
        float angle = 2.0f * PI * float(i) / float(n) + 0.22f * std::sin(13.0f * float(i));
        float spread = 35.0f + float((29 * i) % 44);
        float peak = 75.0f * flight * flight;
        if (heavy) {
            spread = lerp(55.0f, 240.0f, sample(burst.id, i, 2));
            peak = lerp(65.0f, 160.0f, sample(burst.id, i, 3));
        }
        if (grenade) spread *= 0.61f;
        // Fast at first, then slowing: halfway through the flight a clod has covered 0.6875 of its
        // spread.
        float distance = spread * (0.25f * phase + 0.75f * (1.0f - (1.0f - phase) * (1.0f - phase)));
        Vector2 offset = Vector2{std::cos(angle) * burst.flip, 0.55f * std::sin(angle)} * distance;
        // A parabola that is zero at take-off and landing and reaches the full peak halfway; it is
        // subtracted because y points down.
        offset.y -= peak * 4.0f * phase * (1.0f - phase);
        // 7 and 16 share no factor, so 16 clods in a row use all 16 cells of the 4 by 4 sheet.
        // Clod 3 gets cell 5, at (16, 16).
        int cell = (7 * i) % 16;
        Vector2 at = rounded(burst.center + offset);
        on.draw_texture_rect_region(clods_, Rect2(at - Vector2{square, square} * 0.5f, {square, square}),
                                    Rect2(float(cell % 4) * 16.0f, float(cell / 4) * 16.0f, 16.0f, 16.0f),
                                    Color(1, 1, 1, opacity));
    }
}

void Blast::draw_clouds(const Impact& burst) {
    static const Color SMOKE = Color::html("#70695b");
    static const Color DUST_EVEN = Color::html("#a0855b");
    static const Color DUST_ODD = Color::html("#70573b");
    const size_t p = index_of(burst.profile);
    const bool heavy = burst.profile == Profile::HEAVY;
    const float k = burst.profile == Profile::GRENADE ? 0.87f : heavy ? 2.35f : 1.55f;
    const int dust_count = heavy ? 12 : 3;
    for (int i = 0; i < SMOKE_COUNTS[p]; ++i) {
        // The first puffs are dust, which is painted before the smoke, lives less than half as
        // long and stays low.
        bool dust = i < dust_count;
        float life = CLOUD_LIVES[p] * (dust ? 0.45f : 1.0f);
        float delay = sample(burst.id, i, 4) * (heavy ? 0.25f : 0.13f);
        float t = (burst.age - delay) / life;
        // Before its delay has passed a puff has a negative t and is skipped, as it is after its
        // life ends.
        if (!(t > 0.0f && t < 1.0f)) continue;
        float side = 2.0f * sample(burst.id, i, 5) - 1.0f;
        Vector2 offset;
        Color color;
        if (dust) {
            offset = {side * (11.0f + 46.0f * std::sqrt(t)), -8.0f - 15.0f * std::sin(PI * t)};
            color = i % 2 == 0 ? DUST_EVEN : DUST_ODD;
            color.a = 0.56f * (1.0f - t);
        } else {
            offset = {side * (8.0f + 34.0f * t), -lerp(28.0f, 85.0f, sample(burst.id, i, 6)) * std::pow(t, 0.65f)};
            color = SMOKE;
            // Smoke fades in over the first tenth of its life, then thins out to nothing at the
            // end.
            color.a = 0.4f * std::min(1.0f, 10.0f * t) * std::pow(1.0f - t, 1.3f);
        }
        // A puff grows from 0.29 to 1.19 times the 34 by 24 picture, quickly at first, before the
        // profile's scale k applies.
        Vector2 size = Vector2{34, 24} * ((0.29f + 0.9f * std::sqrt(t)) * k);
        Vector2 at = rounded(burst.center + offset * k) - size * 0.5f;
        draw_texture_rect(cloud_, Rect2(at, size), false, color);
    }
}

}  // namespace qrv::combat
