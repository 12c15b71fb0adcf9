/*
 * Keeps two fragment shaders as raw string literals: one shades the model's surfaces, the other
 * works on a finished picture and adds the outline and the water. Neither text declares its inputs
 * or its output, such as v_uv, u_texture and frag_color, so whatever compiles them has to supply
 * those. The comments inside the literals are part of the strings. Since other forms are compared
 * with these pictures, a change to a constant or to the order of steps here moves the reference
 * itself.
 */
#pragma once
// The model soldier's two shaders in their plain first forms: the palette material trying every
// ramp colour with the whole distance in a loop, and the pixel-and-outline shader. Tests draw with
// these to check that faster forms, and baking the outline once per picture, change no picture.
namespace qrv::test {

// Light, then palette, then the zombie tint. With stable shading or a prop, light steps at levels
// -0.2 and 0.45; a prop at level 0.8 without stable shading gets 1.27 + 0.06 * 0.5 = 1.30. A
// palette strength of 0.5 pulls a soldier 0.8 of the way to its ramp colour and a prop 0.48; from
// 0.625 up a soldier lands fully on it. The search uses a strict less-than, so on a tie the
// earlier entry wins, and a faster search must keep that. RAMP_COLOURS has to match the number of
// entries.
inline constexpr const char* REFERENCE_SOLDIER_MATERIAL = R"GLSL(// The model soldiers' palette material. The styled views carry no lights of their own, so the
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
// the same lightness.
vec3 nearest_palette(vec3 c) {
    const vec3 LUMA = vec3(0.3, 0.5, 0.2);
    float lc = dot(c, LUMA);
    vec3 best = PALETTE[0];
    float best_d = 1e9;
    for (int i = 0; i < RAMP_COLOURS; ++i) {
        float lp = dot(PALETTE[i], LUMA);
        vec3 hue = (c - lc) - (PALETTE[i] - lp);
        float dd = (lc - lp) * (lc - lp) + 4.0 * dot(hue, hue);
        if (dd < best_d) {
            best_d = dd;
            best = PALETTE[i];
        }
    }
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
)GLSL";

// Only texels with alpha below 0.5 can become outline, so the figure is never painted over.
// Neighbours are read outline_width texels away along the two axes, so a texel touching the figure
// only at a corner stays clear. A grey of 0.5 is scaled by 0.13 / 0.5 = 0.26 and becomes 0.15; a
// grey of 0.1 meets the 0.3 cap and becomes 0.05. The floor of 0.05 under the division keeps black
// from dividing by zero. Water comes after the outline, so a submerged outline is tinted and faded
// too.
inline constexpr const char* REFERENCE_PIXEL_SOLDIER = R"GLSL(// The model soldier's picture on screen: texels kept square on the grid, a dark outline around
// the figure so it reads like the hand-drawn soldiers, and the part under water tinted and faded.
uniform int style = 2;
uniform bool pixel_grid = false;
uniform float outline_strength = 0.0;
uniform float outline_width = 1.0;
uniform bool submerged = false;
uniform float water_y = 1.0;

// The outline takes the hue of the figure beside it at one fixed darkness, like the hand-drawn
// soldiers' outline (a material's darkest step darkened again), never pure black.
const float OUTLINE_LEVEL = 0.13;

vec3 outline_of(vec3 c) {
    float level = dot(c, vec3(0.3, 0.5, 0.2));
    return c * min(0.3, OUTLINE_LEVEL / max(level, 0.05)) + 0.02;
}

void main() {
    vec2 uv = v_uv;
    if (pixel_grid) uv = (floor(uv / u_texture_pixel_size) + 0.5) * u_texture_pixel_size;
    vec4 c = texture(u_texture, uv);
    if (outline_strength > 0.0 && c.a < 0.5) {
        vec2 d = u_texture_pixel_size * outline_width;
        // The first painted neighbour looking up, left, down, right gives the outline its hue.
        vec4 around[4] = vec4[4](texture(u_texture, uv - vec2(0.0, d.y)), texture(u_texture, uv - vec2(d.x, 0.0)),
                                 texture(u_texture, uv + vec2(0.0, d.y)), texture(u_texture, uv + vec2(d.x, 0.0)));
        for (int i = 0; i < 4; ++i) {
            if (around[i].a >= 0.5) {
                c = vec4(outline_of(around[i].rgb), outline_strength);
                break;
            }
        }
    }
    if (submerged && v_world_position.y > water_y) {
        c.rgb = mix(c.rgb, vec3(0.22, 0.3, 0.33), 0.55);
        c.a *= 0.55;
    }
    frag_color = c * v_color;
}
)GLSL";

}  // namespace qrv::test
