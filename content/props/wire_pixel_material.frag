// Barbed wire drawn through a coarser pixel grid, so its thin strands read as the game's pixel art
// at every zoom. pixel_size is the cell in texels; pixel_strength blends toward the plain picture.
uniform float pixel_size = 1.05;
uniform float pixel_strength = 1.0;

void main() {
    vec2 cell = u_texture_pixel_size * max(pixel_size, 0.05);
    vec2 snapped = (floor(v_uv / cell) + 0.5) * cell;
    vec4 coarse = texture(u_texture, snapped);
    vec4 plain = texture(u_texture, v_uv);
    frag_color = mix(plain, coarse, clamp(pixel_strength, 0.0, 1.0)) * v_color;
}
