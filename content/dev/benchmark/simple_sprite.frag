// The benchmark's plain soldier sprite: the view's picture as it is, without pixel grid or outline.
void main() {
    frag_color = texture(u_texture, v_uv) * v_color;
}
