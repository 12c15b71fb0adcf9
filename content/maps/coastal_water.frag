// The port's sea: grey-green water that darkens away from the shore, swell bands rolling in,
// breakers foaming as they reach the bank, a wash that runs up the sand and drains back, sun glints,
// and the quay's cranes and palms wavering in it. The mesh's texture x tells water (0) from the
// sand strip past the bank (1). Colours come from the water ramp and the foam, dithered per pixel so
// the sea stays pixel art.
uniform int surf_profile = 1;
uniform vec2 layout_origin = vec2(26.0, 305.0);
uniform sampler2D shore_profile;
uniform float shore_left = 0.0;
uniform float shore_columns = 1.0;
uniform sampler2D reflection_texture;
uniform vec2 reflection_origin = vec2(0.0);
uniform vec2 reflection_size = vec2(0.0);

const vec3 DEEP = vec3(0.180, 0.290, 0.310);
const vec3 SEA = vec3(0.247, 0.392, 0.408);
const vec3 SHALLOW = vec3(0.373, 0.541, 0.525);
const vec3 LIGHT = vec3(0.525, 0.682, 0.643);
const vec3 FOAM = vec3(0.894, 0.925, 0.878);
const vec3 FOAM_SHADE = vec3(0.749, 0.769, 0.722);
const vec3 WET_SAND = vec3(0.612, 0.537, 0.361);
const float COLUMN = 40.0;

vec2 to_layout(vec2 w) {
    vec2 r = w - layout_origin;
    float h = r.x * 0.5;
    return layout_origin + vec2(h - r.y, h + r.y);
}

float column_bank(float i) {
    float n = max(shore_columns, 1.0);
    return texture(shore_profile, vec2((clamp(i, 0.0, n - 1.0) + 0.5) / n, 0.5)).r;
}

// The bank line between column centres, so the shore reads as one line rather than tile steps.
float bank_at(float x) {
    float c = (x - shore_left) / COLUMN - 0.5;
    float i = floor(c);
    return mix(column_bank(i), column_bank(i + 1.0), c - i);
}

// The bank averaged over five columns: the line the swell and the breakers follow, so a quay's
// corner does not kink them.
float smooth_bank_at(float x) {
    return (bank_at(x - 80.0) + 2.0 * bank_at(x - 40.0) + 3.0 * bank_at(x) + 2.0 * bank_at(x + 40.0) +
            bank_at(x + 80.0)) / 9.0;
}

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}

// A 2 × 2 ordered dither threshold for the pixel.
float dither(vec2 pixel) {
    vec2 m = mod(floor(pixel), 2.0);
    return (m.x * 2.0 + m.y * 3.0 - 4.0 * m.x * m.y + 0.5) / 4.0;
}

// Step between two colours of the ramp: the first until t passes the pixel's dither threshold.
vec3 ramp(vec3 a, vec3 b, float t, vec2 pixel) {
    return t > dither(pixel) ? b : a;
}

void main() {
    vec2 pixel = floor(v_world_position) + 0.5;
    vec2 lp = to_layout(pixel);
    float bank = bank_at(lp.x);
    float out_to_sea = bank - lp.y;  // > 0 in the water, < 0 up the sand
    float t = u_time;
    bool wash_strip = v_uv.x > 0.5;

    // Surf of the chosen profile: how far crests start out, their period, and how high the wash runs.
    float reach = 140.0, period = 5.0, run_up = 46.0, crests = 1.0;
    if (surf_profile == 0) { reach = 64.0; period = 2.4; run_up = 16.0; crests = 1.0; }
    if (surf_profile == 2) { reach = 110.0; period = 3.6; run_up = 28.0; crests = 2.0; }
    float wobble = 6.0 * sin(lp.x * 0.021 + t * 0.3) + 3.0 * sin(lp.x * 0.057 - t * 0.5);

    // The wash: water runs up the sand and drains back once a period, a little later down the coast.
    float phase = fract(t / period - lp.x * 0.0013);
    float up = run_up * (phase < 0.35 ? smoothstep(0.0, 0.35, phase) : 1.0 - smoothstep(0.35, 1.0, phase));
    float edge = up + 0.4 * wobble;
    float inland = -out_to_sea;

    if (inland > edge) {
        if (!wash_strip) {
            // A water tile past the smoothed bank: the wet sand of the beach.
            frag_color = vec4(ramp(WET_SAND * 0.88, WET_SAND, 0.5, pixel), 1.0);
            return;
        }
        // Damp sand the last wash left, drying toward the back of the strip.
        float damp = clamp(1.0 - (inland - edge) / 38.0, 0.0, 1.0) * (run_up > 20.0 ? 0.34 : 0.22);
        if (damp < 0.05 || dither(pixel) > damp * 2.6) discard;
        frag_color = vec4(0.20, 0.17, 0.10, damp);
        return;
    }
    if (inland > edge - 3.0) {
        // The wash's foaming front.
        frag_color = vec4(ramp(FOAM_SHADE, FOAM, hash(pixel + floor(t * 6.0)), pixel), 1.0);
        return;
    }
    if (inland > 0.0) {
        // A thin sheet of water over the sand: the sand shows through.
        float sheet = 0.45 + 0.3 * (inland / max(edge, 1.0));
        vec3 c = ramp(SHALLOW, LIGHT, 0.35 + 0.3 * sin(lp.x * 0.3 + t * 3.0), pixel);
        float a = 1.0 - sheet * 0.6;
        // Over a water tile the sand is not drawn below: mix it in here, as the strip shows it.
        frag_color = wash_strip ? vec4(c, a) : vec4(mix(WET_SAND, c, a), 1.0);
        return;
    }

    // Open water: darker away from the shore, swell bands rolling toward it.
    // Right at the bank the exact line; farther out the smoothed one.
    float near_shore = out_to_sea;
    out_to_sea = mix(near_shore, smooth_bank_at(lp.x) - lp.y, clamp(near_shore / 60.0, 0.0, 1.0));
    float depth = clamp(out_to_sea / 520.0, 0.0, 1.0);
    float swell = sin((out_to_sea + wobble) * 0.09 + t * 1.6 + sin(lp.x * 0.013) * 2.0);
    vec3 c;
    if (depth > 0.7) c = ramp(SEA, DEEP, (depth - 0.7) * 1.6, pixel);
    else if (depth > 0.2) c = ramp(SHALLOW, SEA, (depth - 0.2) * 2.0, pixel);
    else c = ramp(LIGHT, SHALLOW, depth * 5.0, pixel);
    if (swell > 0.82) c = ramp(c, depth > 0.55 ? SEA : LIGHT, (swell - 0.82) * 6.0, pixel);

    // The quay's reflections, wavering with the swell.
    if (reflection_size.x > 0.0 && reflection_size.y > 0.0) {
        vec2 q = pixel;
        q.x += floor(1.6 * sin(pixel.y * 0.45 + t * 2.2));
        vec2 uv = (q - reflection_origin) / reflection_size;
        if (uv.x >= 0.0 && uv.y >= 0.0 && uv.x <= 1.0 && uv.y <= 1.0) {
            vec4 r = texture(reflection_texture, uv);
            if (r.a > 0.5 && mod(pixel.y, 3.0) > 0.5) c = mix(c, r.rgb * 0.5 + DEEP * 0.5, 0.62);
        }
    }

    // Breakers: crests running in from `reach`, foaming as they reach the bank.
    for (float k = 0.0; k < 2.0; k += 1.0) {
        if (k >= crests) break;
        float travel = fract(t / period + k / crests - lp.x * 0.0013);
        float crest = reach * (1.0 - travel) + 0.5 * wobble;
        float width = 1.5 + 4.5 * travel * travel;
        float from_crest = out_to_sea - crest;
        if (from_crest > 0.0 && from_crest < width && crest > 2.0) {
            float broken = hash(vec2(floor(lp.x / 3.0), floor(t * 8.0)));
            c = ramp(LIGHT, FOAM, travel * 1.2 + broken * 0.3, pixel);
        } else if (from_crest >= width && from_crest < width + 3.0 && travel > 0.5) {
            c = ramp(c, SHALLOW, 0.5, pixel);  // the trough behind a breaking crest
        }
    }
    // Foam where the sea meets the bank or the quay's face.
    if (near_shore < 3.0 && hash(vec2(floor(lp.x / 2.0), floor(t * 5.0))) > 0.35) c = FOAM_SHADE;

    // Sun glints on the swell's crests: short dashes that come and go.
    if (near_shore > 24.0 && swell > 0.35) {
        vec2 cell = floor(pixel / vec2(4.0, 2.0));
        float g = hash(cell + floor(t * 1.5 + hash(cell) * 5.0) * 13.0);
        if (g > 0.9975) c = mod(pixel.x, 4.0) < 2.0 ? FOAM : LIGHT;
        else if (g > 0.993 && mod(pixel.x, 4.0) < 2.0) c = LIGHT;
    }
    frag_color = vec4(c, 1.0);
}
