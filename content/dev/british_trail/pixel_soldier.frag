// The model soldier's picture on screen: texels kept square on the grid, a dark outline around
// the figure so it reads like the hand-drawn soldiers, and the part under water tinted and faded.
uniform int style = 2;
uniform bool pixel_grid = false;
uniform float outline_strength = 0.0;
uniform float outline_width = 1.0;
uniform bool submerged = false;
uniform float water_y = 1.0;

const vec3 OUTLINE = vec3(0.09, 0.08, 0.07);

void main() {
    vec2 uv = v_uv;
    if (pixel_grid) uv = (floor(uv / u_texture_pixel_size) + 0.5) * u_texture_pixel_size;
    vec4 c = texture(u_texture, uv);
    if (outline_strength > 0.0 && c.a < 0.5) {
        vec2 d = u_texture_pixel_size * outline_width;
        float around = max(max(texture(u_texture, uv + vec2(d.x, 0.0)).a, texture(u_texture, uv - vec2(d.x, 0.0)).a),
                           max(texture(u_texture, uv + vec2(0.0, d.y)).a, texture(u_texture, uv - vec2(0.0, d.y)).a));
        if (around >= 0.5) c = vec4(OUTLINE, outline_strength);
    } else if (style == 2 && c.a >= 0.5) {
        // A touch of contrast so the small figure holds against the ground.
        c.rgb = clamp((c.rgb - 0.5) * 1.08 + 0.5, 0.0, 1.0);
    }
    if (submerged && uv.y > water_y) {
        c.rgb = mix(c.rgb, vec3(0.22, 0.3, 0.33), 0.55);
        c.a *= 0.55;
    }
    frag_color = c * v_color;
}
