// The model soldier's picture on screen: texels kept square on the grid, a dark outline around
// the figure so it reads like the hand-drawn soldiers, and the part under water tinted and faded.
// The shading lab adds inner contours from a mask of the body (arms over the tunic, the belt's two
// edges, the collar and the tunic's hem) and, for the pistol drawn on its own, a cut-out: only the
// pistol's pixels that the body does not hide.
uniform int style = 2;
uniform bool pixel_grid = false;
uniform float outline_strength = 0.0;
uniform float outline_width = 1.0;
uniform bool submerged = false;
// The waterline in world y; the picture below it is under water.
uniform float water_y = 1.0;
uniform bool arm_outline = false;
uniform bool belt_outline = false;
uniform bool tunic_outline = false;
uniform sampler2D arm_part_mask;
uniform bool weapon_cutout = false;
uniform sampler2D weapon_visibility;

// The outline takes the hue of the figure beside it at one fixed darkness, like the hand-drawn
// soldiers' outline (a material's darkest step darkened again), never pure black.
const float OUTLINE_LEVEL = 0.13;

vec3 outline_of(vec3 c) {
    float level = dot(c, vec3(0.3, 0.5, 0.2));
    return c * min(0.3, OUTLINE_LEVEL / max(level, 0.05)) + 0.02;
}

// Heights of the inner lines on the mask's green (model height / 2): the belt's lower and upper
// edge, the tunic's hem and the collar's top.
const float BELT_LOW = 0.48;
const float BELT_HIGH = 0.52;
const float HEM = 0.41;
const float COLLAR = 0.71;

// The picture's texel, cut to the pistol's visible pixels when drawn on its own.
vec4 picture(vec2 uv) {
    vec4 c = texture(u_texture, uv);
    if (weapon_cutout) c.a *= step(0.5, texture(weapon_visibility, uv).r);
    return c;
}

bool crosses(float a, float b, float level) {
    return (a - level) * (b - level) < 0.0 && a > level;
}

// Whether an inner line runs through this body texel, looking at its four neighbours in the mask.
bool inner_line(vec2 uv, vec4 m) {
    vec2 d = u_texture_pixel_size;
    vec2 steps[4] = vec2[4](vec2(0.0, -d.y), vec2(-d.x, 0.0), vec2(0.0, d.y), vec2(d.x, 0.0));
    for (int i = 0; i < 4; ++i) {
        vec2 at = uv + steps[i];
        if (texture(u_texture, at).a < 0.5) continue;
        vec4 n = texture(arm_part_mask, at);
        // A forearm or hand in front of the uniform.
        if (arm_outline && m.b > 0.5 && n.r < 0.5) return true;
        if (m.r >= 0.5 || n.r >= 0.5) continue;
        if (belt_outline && (crosses(m.g, n.g, BELT_LOW) || crosses(n.g, m.g, BELT_HIGH))) return true;
        if (tunic_outline && (crosses(m.g, n.g, HEM) || (m.a > 0.5 && crosses(n.g, m.g, COLLAR)))) return true;
    }
    return false;
}

void main() {
    vec2 uv = v_uv;
    if (pixel_grid) uv = (floor(uv / u_texture_pixel_size) + 0.5) * u_texture_pixel_size;
    vec4 c = picture(uv);
    if ((arm_outline || belt_outline || tunic_outline) && c.a >= 0.5) {
        vec4 m = texture(arm_part_mask, uv);
        if (inner_line(uv, m)) c.rgb = mix(c.rgb, outline_of(c.rgb), 0.85);
    }
    if (outline_strength > 0.0 && c.a < 0.5) {
        vec2 d = u_texture_pixel_size * outline_width;
        // The first painted neighbour looking up, left, down, right gives the outline its hue.
        vec4 around[4] = vec4[4](picture(uv - vec2(0.0, d.y)), picture(uv - vec2(d.x, 0.0)),
                                 picture(uv + vec2(0.0, d.y)), picture(uv + vec2(d.x, 0.0)));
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
