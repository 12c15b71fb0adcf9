// The benchmark's plain body material: the surface's own colour or texture, lit by one fixed sun
// in two soft steps, without the palette ramps of the game's soldier material.
uniform bool textured = false;
uniform sampler2D base_texture;
uniform vec4 base_color = vec4(1.0);

const vec3 SUN = vec3(-0.28, 0.87, -0.41);

void main() {
    vec4 albedo = textured ? texture(base_texture, v_uv) * v_color : base_color * v_color;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float light = 0.75 + 0.35 * clamp(dot(n, normalize(SUN)), 0.0, 1.0);
    frag_color = vec4(albedo.rgb * light, albedo.a);
}
