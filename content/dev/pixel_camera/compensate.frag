// Shows the world view's picture, drawn with the camera on whole buffer pixels, moved by the
// sub-pixel rest of the camera's true position ("displacement", in buffer pixels) so that a slow pan
// glides instead of stepping. "sharpness" (0 to 1) narrows the blend between neighbouring pixels:
// 0 is a plain bilinear shift, 1 keeps edges nearly as crisp as the unshifted picture. Read with
// linear filtering.
uniform float sharpness = 1.0;
uniform vec2 displacement = vec2(0.0);

void main() {
    vec2 size = 1.0 / u_texture_pixel_size;
    // The picture shows the world `displacement` short of where it is: read that far back.
    vec2 q = v_uv * size - displacement - vec2(0.5);
    vec2 cell = floor(q);
    vec2 f = q - cell;
    f = clamp((f - 0.5) * (1.0 + clamp(sharpness, 0.0, 1.0)) + 0.5, 0.0, 1.0);
    // One filtered read at the narrowed fraction blends the four texels around q as four reads and
    // three mixes would (the sampler holds the edge texels, as clamped reads did).
    frag_color = texture(u_texture, (cell + f + vec2(0.5)) * u_texture_pixel_size) * v_color;
}
