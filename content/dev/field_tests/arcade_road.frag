// The arcade march's road: a rutted dirt road along x between -road_edge and +road_edge, two
// wheel ruts with a grassy crown between them, stones and puddle stains, its ragged edges fading
// into the meadow that carries the verge's plants. Every feature is a function of the road
// coordinate (world x + distance_travelled), so the surface moves with the verge; with the default
// distance the road stands still. Colours come from the ground ramps, stepped by an ordered dither
// per world pixel, so the road stays pixel art.
uniform float road_edge = 188.0;
uniform float distance_travelled = 0.0;

const vec3 EARTH0 = vec3(0.165, 0.133, 0.094);
const vec3 EARTH1 = vec3(0.267, 0.220, 0.165);
const vec3 EARTH2 = vec3(0.369, 0.306, 0.220);
const vec3 EARTH3 = vec3(0.478, 0.400, 0.282);
const vec3 MUD1 = vec3(0.290, 0.275, 0.188);
const vec3 MUD2 = vec3(0.396, 0.388, 0.267);
const vec3 GRASS0 = vec3(0.235, 0.290, 0.149);
const vec3 GRASS1 = vec3(0.337, 0.408, 0.184);
const vec3 GRASS2 = vec3(0.455, 0.529, 0.239);
const vec3 GRASS3 = vec3(0.576, 0.651, 0.314);

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}

float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x),
               u.y);
}

float dither(vec2 pixel) {
    // The 4 x 4 Bayer matrix from the bits of the pixel's place in its 4 x 4 block, without an
    // indexed table (a software rasteriser pays dearly for one).
    ivec2 m = ivec2(floor(pixel)) & 3;
    int x = m.x ^ m.y;
    int i = ((x & 1) << 3) | ((m.y & 1) << 2) | (x & 2) | (m.y >> 1);
    return (float(i) + 0.5) / 16.0;
}

vec3 step2(vec3 a, vec3 b, float t, vec2 pixel) {
    return t > dither(pixel) ? b : a;
}

void main() {
    // Road coordinates: whole pixels, so the surface moves a pixel at a time with the verge.
    vec2 pixel = vec2(floor(v_world_position.x + floor(distance_travelled)), floor(v_world_position.y)) + 0.5;
    float y = pixel.y;
    float edge = road_edge + (vnoise(vec2(pixel.x * 0.045, sign(y) * 7.0)) - 0.5) * 18.0;
    float from_edge = abs(y) - edge;

    // The meadow beyond the road.
    vec3 grass = step2(GRASS1, GRASS2, vnoise(pixel * 0.035), pixel);
    if (hash(pixel) > 0.93) grass = GRASS3;
    if (hash(pixel + 1.7) > 0.95) grass = GRASS0;
    if (from_edge > 10.0) {
        frag_color = vec4(grass, 1.0) * v_color;
        return;
    }

    // The dirt: lighter on the crown, dark in the two wheel ruts, with trodden streaks along x.
    float streak = vnoise(vec2(pixel.x * 0.012, y * 0.22));
    vec3 dirt = step2(EARTH2, EARTH3, smoothstep(0.35, 0.75, streak), pixel);
    float rut = min(abs(abs(y) - road_edge * 0.42), abs(abs(y) - road_edge * 0.12));
    float rut_width = 9.0 + 4.0 * vnoise(vec2(pixel.x * 0.03, y > 0.0 ? 3.0 : 9.0));
    if (rut < rut_width) {
        dirt = step2(EARTH1, MUD1, rut / rut_width, pixel);
        if (rut < 2.5 && hash(pixel * 0.37) > 0.55) dirt = EARTH0;
    }
    // A grassy crown between the near ruts and puddle stains here and there.
    if (abs(y) < road_edge * 0.05 && vnoise(vec2(pixel.x * 0.05, 1.0)) > 0.45) dirt = step2(dirt, GRASS1, 0.5, pixel);
    float puddle = vnoise(vec2(pixel.x * 0.02, y * 0.05) + 13.0);
    if (puddle > 0.78 && abs(y) < road_edge * 0.8) dirt = step2(MUD1, MUD2, (puddle - 0.78) * 6.0, pixel);
    // Stones.
    if (hash(floor(pixel / 2.0) + 5.1) > 0.985) dirt = EARTH3 * 1.12;
    if (hash(floor(pixel / 2.0) + 9.4) > 0.99) dirt = EARTH0;

    // The ragged edge: tufts reaching into the road, then the meadow.
    vec3 col = dirt;
    if (from_edge > -14.0) col = step2(dirt, grass, (from_edge + 14.0) / 24.0 + (hash(pixel * 0.73) - 0.5) * 0.5, pixel);
    frag_color = vec4(col, 1.0) * v_color;
}
