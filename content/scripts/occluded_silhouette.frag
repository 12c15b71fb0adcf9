// A hidden unit's silhouette: the copied frame's opaque pixels in one flat tint. Over a wall the
// overlay's clip keeps it inside the wall's pixels; over a tree it keeps itself inside the canopy's
// picture, placed and bent the way the tree's wind shader draws it.
uniform vec4 tint = vec4(1.0);
uniform vec4 frame_uv = vec4(0.0, 0.0, 1.0, 1.0);
uniform bool mask_tree = false;
uniform sampler2D tree_texture;
uniform vec2 tree_world_position = vec2(0.0);
uniform vec4 tree_inverse_basis = vec4(1.0, 0.0, 0.0, 1.0);
uniform vec4 tree_rect = vec4(0.0, 0.0, 1.0, 1.0);
uniform vec2 tree_wind = vec2(0.0);

void main() {
    if (v_uv.x < frame_uv.x || v_uv.y < frame_uv.y || v_uv.x > frame_uv.z || v_uv.y > frame_uv.w) discard;
    if (texture(u_texture, v_uv).a < 0.5) discard;
    if (mask_tree) {
        vec2 rel = v_world_position - tree_world_position;
        vec2 local = vec2(tree_inverse_basis.x * rel.x + tree_inverse_basis.z * rel.y,
                          tree_inverse_basis.y * rel.x + tree_inverse_basis.w * rel.y);
        vec2 uv = (local - tree_rect.xy) / max(tree_rect.zw, vec2(1.0));
        // The crown leans by its trunk correction and sways, more toward its top.
        float height = clamp(1.0 - uv.y, 0.0, 1.0);
        float lean = tree_wind.x * height + tree_wind.y * sin(u_time * 1.3) * height * height;
        // Whole pixels, as the tree wind shader (content/dev/flanders/tree_wind.frag) moves them.
        uv.x -= floor(lean + 0.5) / max(tree_rect.z, 1.0);
        if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) discard;
        if (texture(tree_texture, uv).a < 0.5) discard;
    }
    frag_color = vec4(tint.rgb, tint.a * v_color.a);
}
