// The model soldier's picture on screen: texels kept square on the grid, a dark outline around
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
    if (submerged && uv.y > water_y) {
        c.rgb = mix(c.rgb, vec3(0.22, 0.3, 0.33), 0.55);
        c.a *= 0.55;
    }
    frag_color = c * v_color;
}
