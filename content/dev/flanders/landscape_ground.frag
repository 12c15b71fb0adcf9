// The Flanders ground over its grass tiles: the road and its trodden verge, the river beds and
// their muddy banks, the wheat in ochre rows, the lush reactive meadow with its thinning fringe,
// cleared cut-outs and, on the artillery range, churned earth where the damage mask says so. Every
// feature is a function of the pixel's map cell (u along the road, v across), so it follows the same
// curves the game's logic uses. Colours come only from the ground ramps, stepped by an ordered
// dither per world pixel, so the ground stays pixel art.
// The bool uniforms switch whole features on and off per map: compile them in.
#pragma qrv_constant_bools
uniform float crossing_u = 0.329;
uniform float second_crossing_u = 30.481;
uniform bool campaign = false;
uniform bool open_meadow = false;
uniform bool show_wheat = true;
uniform float first_river_scale = 1.0;
uniform float second_river = 30.0;
uniform vec4 reactive_field = vec4(-22.8, -10.8, -2.4, 7.8);
uniform float meadow_fringe = 7.5;
uniform vec4 wheat_field = vec4(2.4, -10.7, 23.8, 11.4);
uniform vec4 second_wheat_field = vec4(41.6, -11.2, 52.8, 11.2);
uniform float road_verge = 0.93;
uniform float wheat_verge = 2.8;
uniform vec4 practice_start_cut = vec4(0.0);
uniform vec4 practice_target_cut = vec4(0.0);
uniform bool extra_wheat = false;
uniform int wheat_side = 0;
uniform bool soft_map_edge = false;
uniform bool defense_map = false;
uniform vec4 poppy_field = vec4(0.0);
uniform vec4 flower_field = vec4(0.0);
uniform bool terrain_mesh_uv = false;
// Under a mesh ground drawn above the water: cell rectangles (lowest u, v, highest u, v) left open,
// such as footbridge decks drawn beneath it.
uniform vec4 mesh_hole_a = vec4(0.0);
uniform vec4 mesh_hole_b = vec4(0.0);
uniform bool artillery_ground = false;
uniform sampler2D artillery_damage;
uniform vec4 artillery_bounds = vec4(0.0);

const vec3 MUD0 = vec3(0.180, 0.169, 0.118);
const vec3 MUD1 = vec3(0.290, 0.275, 0.188);
const vec3 MUD2 = vec3(0.396, 0.388, 0.267);
const vec3 MUD3 = vec3(0.490, 0.478, 0.333);
const vec3 EARTH0 = vec3(0.165, 0.133, 0.094);
const vec3 EARTH1 = vec3(0.267, 0.220, 0.165);
const vec3 EARTH2 = vec3(0.369, 0.306, 0.220);
const vec3 EARTH3 = vec3(0.478, 0.400, 0.282);
const vec3 GRASS0 = vec3(0.235, 0.290, 0.149);
const vec3 GRASS1 = vec3(0.337, 0.408, 0.184);
const vec3 GRASS2 = vec3(0.455, 0.529, 0.239);
const vec3 GRASS3 = vec3(0.576, 0.651, 0.314);
const vec3 WHEAT0 = vec3(0.549, 0.455, 0.204);
const vec3 WHEAT1 = vec3(0.722, 0.596, 0.247);
const vec3 WHEAT2 = vec3(0.851, 0.749, 0.388);
const vec3 POPPY0 = vec3(0.431, 0.110, 0.078);
const vec3 POPPY1 = vec3(0.631, 0.165, 0.110);
const vec3 POPPY2 = vec3(0.816, 0.267, 0.173);
const vec3 BLOOM0 = vec3(0.894, 0.925, 0.878);
const vec3 BLOOM1 = vec3(1.0, 0.820, 0.443);
const vec3 WATER0 = vec3(0.180, 0.290, 0.310);
const vec3 WATER1 = vec3(0.247, 0.392, 0.408);
const vec3 WATER2 = vec3(0.373, 0.541, 0.525);

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}

// A 4 × 4 ordered dither threshold of the world pixel.
float dither(vec2 pixel) {
    // The 4 x 4 Bayer matrix from the bits of the pixel's place in its 4 x 4 block, without an
    // indexed table (a software rasteriser pays dearly for one).
    ivec2 m = ivec2(floor(pixel)) & 3;
    int x = m.x ^ m.y;
    int i = ((x & 1) << 3) | ((m.y & 1) << 2) | (x & 2) | (m.y >> 1);
    return (float(i) + 0.5) / 16.0;
}

// The second colour once t passes the pixel's threshold.
vec3 step2(vec3 a, vec3 b, float t, vec2 pixel) {
    return t > dither(pixel) ? b : a;
}

// Smooth value noise over the cells, in two octaves: the shapes of wet hollows, swathes and puddles.
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash(i), b = hash(i + vec2(1.0, 0.0)), c = hash(i + vec2(0.0, 1.0)), d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float fbm(vec2 p) {
    return 0.65 * vnoise(p) + 0.35 * vnoise(p * 2.3 + 17.0);
}

// Blades: a lit tip, its body one pixel down, a dark root below that.
vec3 blades(vec3 base, vec2 pixel, float share, vec3 tip, vec3 body, vec3 root) {
    if (hash(pixel) > 1.0 - share) return tip;
    if (hash(pixel - vec2(0.0, 1.0)) > 1.0 - share) return body;
    if (hash(pixel - vec2(0.0, 2.0)) > 1.0 - share) return root;
    return base;
}

// ---- the landscape's curves, in cells ----

float river_center(float v, int river) {
    if (river == 1) return second_river + 1.25 * sin(0.23 * v + 0.4) - 0.52 * sin(0.53 * v);
    return 1.6 * sin(0.21 * v) + 0.64 * sin(0.46 * v + 0.7) - 0.3;
}

float half_width(float v, int river) {
    if (river == 1) return 1.86 + 0.28 * cos(0.32 * v - 0.4) + 0.11 * sin(0.22 * v);
    return 1.77 + 0.28 * cos(0.38 * v + 0.2) + 0.15 * sin(0.22 * v);
}

float road_curve(float offset) {
    return 0.4 + (1.0 - exp(-0.25 * abs(offset))) * (0.58 * sin(0.28 * offset) + 0.036 * offset);
}

float trail_center(float u) {
    float first = road_curve(u - crossing_u);
    if (!campaign) return first;
    return mix(first, road_curve(u - second_crossing_u), smoothstep(12.0, 23.0, u));
}

float meadow_distance(vec2 c) {
    vec2 center = (reactive_field.xy + reactive_field.zw) * 0.5;
    vec2 half_size = (reactive_field.zw - reactive_field.xy) * 0.5;
    vec2 k = vec2(3.0, 2.1);
    vec2 q = abs(c - center) - half_size + k;
    float d = length(max(q, 0.0) / k) - 1.0;
    d = 2.1 * d + min(max(q.x, q.y), 0.0);
    return d + 0.82 * sin(0.69 * c.x + 0.57 * c.y) + 0.52 * sin(1.37 * c.y - 0.42 * c.x);
}

// The defense map's own curves, in its cells (d along the field, across).
float defense_river_center(float d, int side) {
    if (side < 0) return -15.35 + 0.72 * sin(0.28 * d) + 0.36 * sin(0.61 * d);
    return 17.65 + 0.86 * sin(0.16 * d + 0.7) - 0.52 * sin(0.39 * d);
}

float defense_river_width(float d, int side) {
    if (side < 0) return 1.14 + 0.22 * cos(0.42 * d);
    return 2.65 + 0.34 * cos(0.28 * d) + 0.18 * sin(0.47 * d);
}

float defense_road(float d) {
    return 0.54 * sin((d + 11.0) * 0.25) + 0.23 * sin(0.48 * d);
}

// Signed distance outside a rectangle given as two corners (negative inside), wobbled so the
// field edges read as worked ground rather than ruled lines.
float rect_distance(vec2 c, vec4 r) {
    vec2 lo = min(r.xy, r.zw), hi = max(r.xy, r.zw);
    vec2 q = max(lo - c, c - hi);
    return max(q.x, q.y) + 0.12 * sin(2.3 * c.x + 1.7 * c.y) + 0.08 * sin(4.1 * c.y - 2.9 * c.x);
}

bool has_area(vec4 r) {
    return abs(r.z - r.x) > 0.0 && abs(r.w - r.y) > 0.0;
}

// ---- painted features ----

vec3 lush(vec3 base, float density, vec2 pixel, vec2 c) {
    // A meadow: fresher and lighter, in swathes, thick with blades.
    float n = fbm(c * 0.8 + 4.0);
    vec3 g = step2(GRASS1, GRASS2, smoothstep(0.3, 0.7, n), pixel);
    g = blades(g, pixel, 0.07, GRASS3, GRASS2, GRASS0);
    if (hash(pixel + 2.9) > 0.955) g = GRASS0;
    return step2(base, g, density, pixel);
}

// The defense farm's meadows: fresh grass thick with blooms, poppies red on their own patch,
// wildflowers cream and yellow on the long strip beside it; both thin out toward a ragged edge.
vec3 farm_meadow(vec3 base, vec2 c, vec2 pixel) {
    float poppy = has_area(poppy_field) ? rect_distance(c, poppy_field) : 1e3;
    float flower = has_area(flower_field) ? rect_distance(c, flower_field) : 1e3;
    float inside = min(poppy, flower);
    if (inside > 0.9) return base;
    float density = 1.0 - smoothstep(-1.2, 0.9, inside + 0.5 * (fbm(c * 0.9 + 3.0) - 0.5));
    vec3 g = lush(base, density, pixel, c);
    // Blooms sit on whole two-pixel clusters so they read as flower heads, not noise.
    vec2 head = floor(pixel / 2.0);
    float h = hash(head + 5.3);
    float share = (poppy < 0.0 ? 0.1 : 0.045) * density;
    if (h > 1.0 - share) {
        bool red = poppy < flower || hash(head + 1.7) > 0.82;
        float lit = hash(pixel);
        if (red) return lit > 0.66 ? POPPY2 : (lit > 0.2 ? POPPY1 : POPPY0);
        return hash(head + 9.1) > 0.45 ? BLOOM0 : BLOOM1;
    }
    return g;
}

bool same(vec3 a, vec3 b) {
    return all(lessThan(abs(a - b), vec3(0.004)));
}

// The field between the features: the tiles' grass in broad lighter and darker swathes that ignore
// the tile grid, sunk here and there into wet, muddy hollows.
vec3 field(vec3 base, vec2 pixel, vec2 c) {
    float tone = fbm(c * 0.23 + vec2(2.1, 8.4));
    if (same(base, GRASS1) && tone > 0.55) base = step2(GRASS1, GRASS2, (tone - 0.55) * 2.2, pixel);
    else if (same(base, GRASS2) && tone < 0.4) base = step2(GRASS2, GRASS1, (0.4 - tone) * 2.5, pixel);
    float wet = fbm(c * 0.32 + vec2(7.3, 1.1));
    if (wet < 0.6) return base;
    vec3 mud = step2(MUD2, MUD1, smoothstep(0.68, 0.8, wet), pixel);
    if (wet > 0.8 && fbm(c * 1.7) > 0.6) mud = wet > 0.82 ? WATER1 : MUD0;
    mud = blades(mud, pixel, 0.03, GRASS2, GRASS1, GRASS0);
    return step2(base, mud, smoothstep(0.6, 0.7, wet), pixel);
}

vec3 wheat(vec2 c, vec2 pixel, float edge) {
    // Rows of stalks along the road with dark furrows between; ears catch the light.
    float row = fract(c.y * 3.2 + 0.15 * sin(c.x * 0.9));
    if (row < 0.16) return step2(WHEAT0, MUD1, 0.35, pixel);
    float h = hash(pixel);
    if (h > 0.9) return WHEAT2;
    if (h < 0.07) return WHEAT0;
    vec3 body = row > 0.62 ? step2(WHEAT1, WHEAT2, 0.3, pixel) : WHEAT1;
    // A ragged, trampled edge of stubble and grass.
    if (edge > -0.35) return step2(body, GRASS1, (edge + 0.35) / 0.35, pixel);
    return body;
}

vec3 road(vec3 base, float d, vec2 c, vec2 pixel) {
    float track = road_verge * 0.78;
    if (d < track) {
        // Packed mud, lighter on the crown, with broken wheel ruts and puddles standing in them.
        float across = d / track;
        vec3 mud = step2(MUD2, MUD3, 0.55 - 0.5 * across + 0.2 * fbm(c * 2.0), pixel);
        float rut = abs(across - 0.55);
        if (rut < 0.1 && fbm(vec2(c.x * 3.0, c.y)) > 0.3) mud = step2(MUD2, MUD1, 0.7, pixel);
        float puddle = fbm(vec2(c.x * 1.1, across * 1.3) + 9.0) - 1.6 * max(rut - 0.06, 0.0);
        if (puddle > 0.7) mud = puddle > 0.735 ? (hash(pixel) > 0.85 ? WATER2 : WATER1) : MUD0;
        if (hash(pixel + 3.1) > 0.96) mud = MUD1;  // stones and hoof prints
        if (hash(pixel + 8.7) > 0.985) mud = MUD3;
        return mud;
    }
    // The verge: grass trodden into the mud, thinning out.
    float t = 1.0 - (d - track) / (road_verge + 0.35 - track);
    vec3 trodden = hash(pixel * 0.51) > 0.5 ? MUD2 : GRASS0;
    return step2(base, trodden, clamp(t, 0.0, 1.0) * 0.85, pixel);
}

vec3 river_bank(vec3 base, float d, vec2 pixel, float v) {
    // Past the ends of the water ribbons, far outside the field, the bed is a muddy ditch.
    if (d < 0.0 && abs(v) > 30.9) return step2(MUD1, MUD2, 0.5, pixel);
    if (d < 0.0) {
        // The bed under the water, seen through its edge.
        return step2(MUD0, EARTH1, 0.3 + 0.3 * hash(pixel), pixel);
    }
    if (d < 0.3) {
        // A wet lip of dark mud, lighter where it dries.
        return step2(MUD0, MUD1, d / 0.3, pixel);
    }
    if (d < 0.75) {
        vec3 mud = step2(MUD1, MUD2, 0.5, pixel);
        if (hash(pixel * 0.71) > 0.8) mud = GRASS0;  // rushes at the water's edge
        return step2(mud, base, (d - 0.3) / 0.45, pixel);
    }
    return base;
}

vec3 churned(vec3 base, float amount, vec2 pixel, vec2 c) {
    // Shell-torn earth: broken clods lit on their upper left, dark wet hollows where it is worst.
    vec3 earth = step2(EARTH2, EARTH1, smoothstep(0.35, 0.9, amount), pixel);
    if (hash(pixel) > 0.88) earth = EARTH3;
    else if (hash(pixel - vec2(1.0, 1.0)) > 0.88) earth = EARTH0;  // the clod's shade, down and right
    if (amount > 0.8 && fbm(c * 3.0) > 0.55) earth = step2(EARTH0, MUD0, 0.5, pixel);
    return step2(base, earth, smoothstep(0.0, 0.25, amount), pixel);
}

// The damage mask read by hand in four taps, so whatever sampling the range gives it, the churned
// ground has round edges rather than the mask's square cells.
float damage_at(vec2 uv) {
    ivec2 size = textureSize(artillery_damage, 0);
    vec2 t = uv * vec2(size) - 0.5;
    ivec2 i = ivec2(floor(t));
    vec2 f = fract(t);
    ivec2 top = size - 1;
    float a = texelFetch(artillery_damage, clamp(i, ivec2(0), top), 0).r;
    float b = texelFetch(artillery_damage, clamp(i + ivec2(1, 0), ivec2(0), top), 0).r;
    float d = texelFetch(artillery_damage, clamp(i + ivec2(0, 1), ivec2(0), top), 0).r;
    float e = texelFetch(artillery_damage, clamp(i + ivec2(1, 1), ivec2(0), top), 0).r;
    return mix(mix(a, b, f.x), mix(d, e, f.x), f.y);
}

void main() {
    vec2 world = terrain_mesh_uv ? v_uv : v_world_position;
    vec2 pixel = floor(world) + 0.5;
    vec2 c = vec2((pixel.x * 0.5 + pixel.y) / 40.0, (pixel.y - pixel.x * 0.5) / 40.0);
    vec4 tile = terrain_mesh_uv ? vec4(1.0) : texture(u_texture, v_uv);
    vec3 col = tile.rgb;
    if (terrain_mesh_uv) {
        // No tile picture under a mesh: the meadow grass itself.
        col = step2(GRASS1, GRASS2, 0.3 + 0.5 * hash(floor(c * 2.0)), pixel);
        if (hash(pixel) > 0.9) col = GRASS3;
        if (hash(pixel + 1.3) > 0.93) col = GRASS0;
    }

    // Where the features lie: the defense map turns the landscape's cells into its own.
    vec2 fc = defense_map ? vec2(-c.y, c.x) : c;
    float road_v = defense_map ? defense_road(fc.x) : trail_center(fc.x);
    float road_d = fc.y - road_v;

    float bank = 1e3;
    if (defense_map) {
        for (int side = -1; side <= 1; side += 2)
            bank = min(bank, abs(fc.y - defense_river_center(fc.x, side)) - defense_river_width(fc.x, side));
    } else if (!open_meadow && !artillery_ground) {
        // The range lies on the one-river ground but has neither water nor banks.
        bank = abs(c.x - river_center(c.y, 0)) - half_width(c.y, 0) * first_river_scale;
        if (campaign) bank = min(bank, abs(c.x - river_center(c.y, 1)) - half_width(c.y, 1));
    }

    // A mesh ground lies above its water and decks: it leaves them open.
    if (terrain_mesh_uv && (bank < 0.0 || (has_area(mesh_hole_a) && rect_distance(c, mesh_hole_a) < 0.0) ||
                            (has_area(mesh_hole_b) && rect_distance(c, mesh_hole_b) < 0.0)))
        discard;

    // Wet hollows in the open field.
    if (!terrain_mesh_uv) col = field(col, pixel, c);

    // The meadow.
    float meadow = open_meadow ? 1.0 : 1.0 - smoothstep(-3.1, meadow_fringe, meadow_distance(c));
    if (!defense_map && meadow > 0.02) col = lush(col, meadow, pixel, c);
    if (defense_map) col = farm_meadow(col, fc, pixel);

    // Wheat, kept off the road's verge (one side only when asked) and the river banks.
    if (show_wheat) {
        float edge = rect_distance(fc, wheat_field);
        if (campaign || extra_wheat || defense_map) edge = min(edge, rect_distance(fc, second_wheat_field));
        float from_road = wheat_side == 0 ? abs(road_d) : road_d * float(wheat_side);
        float verge = from_road - wheat_verge;
        edge = max(edge, -verge * 0.5);
        if (edge < 0.0 && bank > 0.9) col = wheat(fc, pixel, edge);
    }

    // The road and its verge.
    if (!open_meadow && !artillery_ground && abs(road_d) < road_verge + 0.35) col = road(col, abs(road_d), fc, pixel);

    // Cut-outs: cleared, trodden earth.
    for (int i = 0; i < 2; ++i) {
        vec4 cut = i == 0 ? practice_start_cut : practice_target_cut;
        if (!has_area(cut)) continue;
        float d = rect_distance(c, cut);
        if (d < 0.25) {
            vec3 cleared = hash(pixel) > 0.9 ? EARTH3 : step2(EARTH2, MUD2, 0.4, pixel);
            col = step2(col, cleared, clamp((0.25 - d) / 0.5, 0.0, 1.0), pixel);
        }
    }

    // River beds and banks.
    if (bank < 0.75) col = river_bank(col, bank, pixel, defense_map ? fc.x : c.y);

    // The range's shell-torn ground. The mask is read only on the range: an unset sampler reads white.
    if (artillery_ground && artillery_bounds.z > 0.0 && artillery_bounds.w > 0.0) {
        vec2 uv = (world - artillery_bounds.xy) / artillery_bounds.zw;
        if (uv.x >= 0.0 && uv.y >= 0.0 && uv.x <= 1.0 && uv.y <= 1.0) {
            float damage = damage_at(uv);
            damage = damage > 0.01 ? damage + (fbm(c * 2.2 + 5.0) - 0.5) * 0.5 : 0.0;
            if (damage > 0.05) col = churned(col, damage, pixel, c);
        }
    }

    // A mesh ground's vertex colour is its relief light, 0.5 for level ground.
    if (terrain_mesh_uv) frag_color = vec4(col * min(v_color.rgb * 2.0, vec3(1.6)), v_color.a);
    else frag_color = vec4(col, tile.a) * v_color;
}
