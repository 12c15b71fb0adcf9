// A tree crown in the wind: the picture leans by its trunk correction ("straightening", pixels at
// the top of the picture) and sways by "crown_sway" pixels, both growing toward the top, in whole
// pixels so the crown stays pixel art. The occluded-unit overlay bends its tree mask with the same
// formula (content/scripts/occluded_silhouette.frag): change both together.
uniform float straightening = 0.0;
uniform float crown_sway = 0.0;

void main() {
    vec2 uv = v_uv;
    float height = clamp(1.0 - uv.y, 0.0, 1.0);
    float lean = straightening * height + crown_sway * sin(u_time * 1.3) * height * height;
    uv.x -= floor(lean + 0.5) * u_texture_pixel_size.x;
    if (uv.x < 0.0 || uv.x > 1.0) discard;
    vec4 c = texture(u_texture, uv);
    if (c.a < 0.01) discard;
    frag_color = c * v_color;
}
