// A slow grey-green Flanders river: deep in the middle, lighter toward the banks, streaks and
// glints drifting with the current, and a broken edge of foam where the water meets the bank. The
// ribbon's texture coordinate is (signed offset from the centre line, half width) in cells, so
// |x| / y is 1 at either bank and 0 on the centre line. Colours come from the water ramp and the
// foam, stepped per world pixel by an ordered dither.
uniform vec2 current_direction = vec2(-8.0, 4.0);

const vec3 DEEP = vec3(0.180, 0.290, 0.310);
const vec3 WATER = vec3(0.247, 0.392, 0.408);
const vec3 SHALLOW = vec3(0.373, 0.541, 0.525);
const vec3 LIGHT = vec3(0.525, 0.682, 0.643);
const vec3 FOAM = vec3(0.867, 0.902, 0.851);
const vec3 FOAM_SHADE = vec3(0.694, 0.757, 0.710);
const vec3 SILT = vec3(0.396, 0.388, 0.267);

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}

float dither(vec2 pixel) {
    ivec2 m = ivec2(mod(floor(pixel), 4.0));
    int i = m.y * 4 + m.x;
    float b[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    return (b[i] + 0.5) / 16.0;
}

vec3 step2(vec3 a, vec3 b, float t, vec2 pixel) {
    return t > dither(pixel) ? b : a;
}

void main() {
    vec2 pixel = floor(v_world_position) + 0.5;
    float half_width = max(v_uv.y, 0.001);
    float r = clamp(abs(v_uv.x) / half_width, 0.0, 1.0);
    float from_bank = (1.0 - r) * half_width;  // cells to the nearer bank

    // The current: positions drift along it, whole pixels at a time.
    float speed = length(current_direction);
    vec2 dir = speed > 0.001 ? current_direction / speed : vec2(-0.894, 0.447);
    vec2 side = vec2(-dir.y, dir.x);
    vec2 moved = floor(pixel - current_direction * u_time);
    float along = dot(moved, dir);
    float across = dot(pixel, side);

    // Depth bands: deep in the middle, the water ramp stepping up toward the banks.
    vec3 col = step2(WATER, DEEP, smoothstep(0.35, 0.8, 1.0 - r), pixel);
    if (r > 0.72) col = step2(WATER, SHALLOW, (r - 0.72) / 0.2, pixel);

    // Streaks: thin bands across the flow, each broken into dashes that drift with the current.
    float band = floor(across / 3.0);
    float period = 30.0 + 26.0 * hash(vec2(band, 3.0));
    float dash = fract((along + 97.0 * hash(vec2(band, 9.0))) / period);
    if (dash < 0.22 && hash(vec2(band, 1.0)) > 0.35) col = r < 0.5 ? WATER : (r > 0.8 ? LIGHT : SHALLOW);
    // Sun glints, here and there.
    if (hash(floor(moved / 2.0)) > 0.985 && r < 0.85) col = LIGHT;

    // Foam along the banks, breaking up and reforming as the water passes.
    float foam = 0.14 + 0.06 * sin(along * 0.21 + 1.3 * hash(vec2(floor(along / 9.0), 5.0)));
    if (from_bank < foam) {
        float lace = hash(floor(moved / vec2(2.0, 1.0)));
        col = lace > 0.3 ? FOAM : FOAM_SHADE;
        if (from_bank < 0.03) col = step2(SILT, FOAM_SHADE, 0.5, pixel);
    } else if (from_bank < foam + 0.12 && hash(moved) > 0.6) {
        col = FOAM_SHADE;
    }
    frag_color = vec4(col, 1.0) * v_color;
}
