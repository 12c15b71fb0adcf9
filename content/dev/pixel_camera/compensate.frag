// Shows the world view's picture, drawn with the camera on whole buffer pixels, moved by the
// sub-pixel rest of the camera's true position ("displacement", in buffer pixels) so that a slow pan
// glides instead of stepping. "sharpness" (0 to 1) narrows the blend between neighbouring pixels:
// 0 is a plain bilinear shift, 1 keeps edges nearly as crisp as the unshifted picture.
uniform float sharpness = 1.0;
uniform vec2 displacement = vec2(0.0);

vec4 texel_at(ivec2 p, ivec2 last) {
    return texelFetch(u_texture, clamp(p, ivec2(0), last), 0);
}

void main() {
    vec2 size = 1.0 / u_texture_pixel_size;
    ivec2 last = ivec2(size) - ivec2(1);
    // The picture shows the world `displacement` short of where it is: read that far back.
    vec2 q = v_uv * size - displacement - vec2(0.5);
    vec2 cell = floor(q);
    vec2 f = q - cell;
    f = clamp((f - 0.5) * (1.0 + clamp(sharpness, 0.0, 1.0)) + 0.5, 0.0, 1.0);
    ivec2 c = ivec2(cell);
    vec4 top = mix(texel_at(c, last), texel_at(c + ivec2(1, 0), last), f.x);
    vec4 bottom = mix(texel_at(c + ivec2(0, 1), last), texel_at(c + ivec2(1, 1), last), f.x);
    frag_color = mix(top, bottom, f.y) * v_color;
}
