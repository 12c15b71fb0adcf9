// The model soldiers' palette material. The styled views carry no lights of their own, so the
// material brings the game's sun: from the upper left of the picture and a little in front, like
// the hand-drawn soldiers. Light falls into three steady bands (highlight, body, shade), so a
// turning soldier does not flicker in the low-resolution picture, and the result is pulled onto
// the art's material ramps. Props keep a little more of their own colour.
uniform bool textured = false;
uniform sampler2D base_texture;
uniform vec4 base_color = vec4(1.0);
uniform bool prop = false;
uniform bool stable_shading = false;
uniform float palette_strength = 0.5;
uniform float smoothing_strength = 0.0;
uniform float zombie_strength = 0.0;

// Toward the sun, in the view's world: the camera looks along +x from 30 degrees up and screen
// right is +z, so this is up-and-left on screen with some light on the faces toward the camera.
const vec3 SUN = vec3(-0.28, 0.87, -0.41);
// Light factors of the three bands on a material's own (middle) colour: the ramps' steps.
const float SHADE = 0.72;
const float BODY = 1.0;
const float HIGHLIGHT = 1.27;

// The art's material ramps the soldiers wear: khaki wool, puttees, Brodie helmet, cap, field grey,
// spiked-helmet leather, brass, leather, skin, wood and blued steel.
const int RAMP_COLOURS = 39;
const vec3 PALETTE[RAMP_COLOURS] = vec3[RAMP_COLOURS](
    vec3(0.231, 0.208, 0.125), vec3(0.369, 0.333, 0.196), vec3(0.522, 0.478, 0.282), vec3(0.659, 0.612, 0.388),
    vec3(0.310, 0.290, 0.188), vec3(0.435, 0.408, 0.259), vec3(0.529, 0.502, 0.337),
    vec3(0.227, 0.227, 0.165), vec3(0.333, 0.333, 0.231), vec3(0.447, 0.443, 0.310),
    vec3(0.294, 0.267, 0.157), vec3(0.420, 0.384, 0.224),
    vec3(0.184, 0.200, 0.173), vec3(0.290, 0.314, 0.275), vec3(0.408, 0.439, 0.373), vec3(0.541, 0.569, 0.502),
    vec3(0.118, 0.110, 0.102), vec3(0.204, 0.188, 0.169),
    vec3(0.541, 0.416, 0.165), vec3(0.769, 0.604, 0.271),
    vec3(0.169, 0.114, 0.071), vec3(0.290, 0.196, 0.125), vec3(0.420, 0.306, 0.180), vec3(0.549, 0.416, 0.251),
    vec3(0.525, 0.365, 0.125), vec3(0.796, 0.592, 0.302), vec3(0.969, 0.863, 0.494),
    vec3(0.227, 0.141, 0.078), vec3(0.369, 0.227, 0.118), vec3(0.478, 0.294, 0.157), vec3(0.627, 0.416, 0.235),
    vec3(0.110, 0.122, 0.141), vec3(0.231, 0.247, 0.271), vec3(0.365, 0.388, 0.420), vec3(0.541, 0.565, 0.600),
    vec3(0.467, 0.416, 0.341), vec3(0.600, 0.545, 0.455), vec3(0.353, 0.318, 0.263),
    vec3(0.075, 0.071, 0.063));

// Nearest by lightness and, weighted more, by hue, so a grey wool never snaps onto a blue steel of
// the same lightness: the least (lc - lp)^2 + 4 |hue_c - hue_p|^2 over the palette, for lightness
// l = dot(colour, LUMA) and hue = colour - l. Expanded, the terms of the colour alone are the same
// for every entry, so each entry costs one dot product with its weights and a bias:
// bias = lp^2 + 4 |hue_p|^2, weights = (-2 lp, -8 hue_p) against (lc, hue_c).
const vec4 PALETTE_WEIGHT[RAMP_COLOURS] = vec4[RAMP_COLOURS](
    vec4(-0.3966, -0.2616, -0.0776, 0.5864), vec4(-0.6328, -0.4208, -0.1328, 0.9632),
    vec4(-0.904, -0.56, -0.208, 1.36), vec4(-1.1626, -0.6216, -0.2456, 1.5464),
    vec4(-0.5512, -0.2752, -0.1152, 0.7008), vec4(-0.7726, -0.3896, -0.1736, 1.0184),
    vec4(-0.9542, -0.4152, -0.1992, 1.1208), vec4(-0.4292, -0.0992, -0.0992, 0.3968),
    vec4(-0.6252, -0.1632, -0.1632, 0.6528), vec4(-0.8352, -0.2352, -0.2032, 0.8608),
    vec4(-0.5062, -0.3272, -0.1112, 0.7688), vec4(-0.7256, -0.4576, -0.1696, 1.1104),
    vec4(-0.3796, 0.0464, -0.0816, 0.1344), vec4(-0.598, 0.072, -0.12, 0.192),
    vec4(-0.833, 0.068, -0.18, 0.348), vec4(-1.0944, 0.0496, -0.1744, 0.3616),
    vec4(-0.2216, -0.0576, 0.0064, 0.0704), vec4(-0.378, -0.12, 0.008, 0.16),
    vec4(-0.8066, -1.1016, -0.1016, 1.9064), vec4(-1.1738, -1.4568, -0.1368, 2.5272),
    vec4(-0.2438, -0.3768, 0.0632, 0.4072), vec4(-0.42, -0.64, 0.112, 0.68),
    vec4(-0.63, -0.84, 0.072, 1.08), vec4(-0.8458, -1.0088, 0.0552, 1.3752),
    vec4(-0.73, -1.28, 0.0, 1.92), vec4(-1.1904, -1.6064, 0.0256, 2.3456),
    vec4(-1.642, -1.184, -0.336, 2.616), vec4(-0.3084, -0.5824, 0.1056, 0.6096),
    vec4(-0.4956, -0.9696, 0.1664, 1.0384), vec4(-0.6436, -1.2496, 0.2224, 1.3184),
    vec4(-0.8862, -1.4712, 0.2168, 1.6648), vec4(-0.2444, 0.0976, 0.0016, -0.1504),
    vec4(-0.494, 0.128, 0.0, -0.192), vec4(-0.775, 0.18, -0.004, -0.26),
    vec4(-1.1296, 0.1904, -0.0016, -0.2816), vec4(-0.8326, -0.4056, 0.0024, 0.6024),
    vec4(-1.087, -0.452, -0.012, 0.708), vec4(-0.635, -0.284, -0.004, 0.436),
    vec4(-0.1412, -0.0352, -0.0032, 0.0608));
const float PALETTE_BIAS[RAMP_COLOURS] = float[RAMP_COLOURS](
    0.06546797, 0.17026288, 0.342208, 0.51528837, 0.11221328, 0.22541917,
    0.31939093, 0.05712388, 0.12768228, 0.22673888, 0.10846453, 0.22357072,
    0.03770372, 0.092929, 0.18335525, 0.30965472, 0.01279632, 0.038225,
    0.46628877, 0.87743413, 0.03434613, 0.099384, 0.216549, 0.36083813,
    0.466025, 0.85945152, 1.196429, 0.06889972, 0.18928532, 0.31287652,
    0.50777453, 0.01694212, 0.064337, 0.15640725, 0.32622112, 0.20626837,
    0.33949925, 0.11772925, 0.00529348);

// Written out entry by entry: with a constant index every entry's numbers are part of the code,
// where a loop would look each one up at run time.
#define NEAREST_TRY(i)                                                   \
    {                                                                    \
        float dd = PALETTE_BIAS[i] + dot(v, PALETTE_WEIGHT[i]);          \
        if (dd < best_d) {                                               \
            best_d = dd;                                                 \
            best = PALETTE[i];                                           \
        }                                                                \
    }

vec3 nearest_palette(vec3 c) {
    const vec3 LUMA = vec3(0.3, 0.5, 0.2);
    float lc = dot(c, LUMA);
    vec4 v = vec4(lc, c - lc);
    vec3 best = PALETTE[0];
    float best_d = 1e9;
    NEAREST_TRY(0) NEAREST_TRY(1) NEAREST_TRY(2) NEAREST_TRY(3) NEAREST_TRY(4) NEAREST_TRY(5)
    NEAREST_TRY(6) NEAREST_TRY(7) NEAREST_TRY(8) NEAREST_TRY(9) NEAREST_TRY(10) NEAREST_TRY(11)
    NEAREST_TRY(12) NEAREST_TRY(13) NEAREST_TRY(14) NEAREST_TRY(15) NEAREST_TRY(16) NEAREST_TRY(17)
    NEAREST_TRY(18) NEAREST_TRY(19) NEAREST_TRY(20) NEAREST_TRY(21) NEAREST_TRY(22) NEAREST_TRY(23)
    NEAREST_TRY(24) NEAREST_TRY(25) NEAREST_TRY(26) NEAREST_TRY(27) NEAREST_TRY(28) NEAREST_TRY(29)
    NEAREST_TRY(30) NEAREST_TRY(31) NEAREST_TRY(32) NEAREST_TRY(33) NEAREST_TRY(34) NEAREST_TRY(35)
    NEAREST_TRY(36) NEAREST_TRY(37) NEAREST_TRY(38)
    return best;
}

void main() {
    vec4 albedo = textured ? texture(base_texture, v_uv) * v_color : base_color * v_color;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float level = dot(n, normalize(SUN));
    float light;
    if (stable_shading || prop) {
        // Smoothing widens the step between the bands.
        float width = 0.02 + 0.08 * smoothing_strength;
        light = SHADE + (BODY - SHADE) * smoothstep(-0.2 - width, -0.2 + width, level) +
                (HIGHLIGHT - BODY) * smoothstep(0.45 - width, 0.45 + width, level);
        // Props keep a trace of their facets inside a band, so small parts stay apart.
        if (!stable_shading) light += 0.06 * (level - 0.3);
    } else {
        light = mix(SHADE, HIGHLIGHT, clamp(level * 0.5 + 0.5, 0.0, 1.0));
    }
    vec3 shaded = albedo.rgb * light;
    float pull = clamp(palette_strength * 1.6, 0.0, 1.0) * (prop ? 0.6 : 1.0);
    vec3 styled = mix(shaded, nearest_palette(shaded), pull);
    vec3 zombie = vec3(dot(styled, vec3(0.3, 0.5, 0.2))) * vec3(0.78, 0.95, 0.62);
    frag_color = vec4(mix(styled, zombie, clamp(zombie_strength, 0.0, 1.0)), albedo.a);
}
