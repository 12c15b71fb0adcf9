// The model soldiers' palette material: the surface colour pulled toward the game's earthy
// palette, and light cut into a few steady bands so a turning soldier does not flicker in the
// low-resolution picture. Props keep a little more of their own colour.
uniform bool textured = false;
uniform sampler2D base_texture;
uniform vec4 base_color = vec4(1.0);
uniform bool prop = false;
uniform bool stable_shading = false;
uniform float palette_strength = 0.5;
uniform float smoothing_strength = 0.0;
uniform float zombie_strength = 0.0;

// The game's muted trench colours: the palette a surface is pulled toward.
const vec3 PALETTE[8] = vec3[8](vec3(0.13, 0.12, 0.10), vec3(0.29, 0.26, 0.18), vec3(0.42, 0.39, 0.25),
                                vec3(0.55, 0.49, 0.32), vec3(0.48, 0.29, 0.16), vec3(0.70, 0.55, 0.40),
                                vec3(0.23, 0.25, 0.27), vec3(0.78, 0.72, 0.58));

vec3 nearest_palette(vec3 c) {
    vec3 best = PALETTE[0];
    float best_d = 1e9;
    for (int i = 0; i < 8; ++i) {
        vec3 d = (c - PALETTE[i]) * vec3(0.9, 1.2, 0.7);
        float dd = dot(d, d);
        if (dd < best_d) {
            best_d = dd;
            best = PALETTE[i];
        }
    }
    return best;
}

void main() {
    vec4 albedo = textured ? texture(base_texture, v_uv) * v_color : base_color * v_color;
    vec3 light = qrv_diffuse(v_normal);
    float level = dot(light, vec3(0.333));
    if (stable_shading) {
        // Three bands; smoothing widens the step between them.
        float width = 0.02 + 0.08 * smoothing_strength;
        float banded = 0.62 + 0.2 * smoothstep(0.35 - width, 0.35 + width, level) +
                       0.18 * smoothstep(0.7 - width, 0.7 + width, level);
        light = vec3(banded) * mix(vec3(1.0), light / max(level, 0.001), 0.25);
    } else {
        light = max(light, vec3(prop ? 0.45 : 0.35));
    }
    vec3 shaded = albedo.rgb * light;
    float pull = palette_strength * (prop ? 0.6 : 1.0);
    vec3 styled = mix(shaded, nearest_palette(shaded) * 0.5 + shaded * 0.5, pull);
    vec3 zombie = vec3(dot(styled, vec3(0.3, 0.5, 0.2))) * vec3(0.78, 0.95, 0.62);
    frag_color = vec4(mix(styled, zombie, clamp(zombie_strength, 0.0, 1.0)), albedo.a);
}
