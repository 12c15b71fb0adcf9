// Grass, reeds, wheat and flowers in the wind. Every clump is a frame of the shared plant picture
// (frames side by side, FRAME_GAP transparent pixels apart), so the frame's own rows and columns are
// found from the picture's pixel coordinates. Blades sway by whole pixels, more toward their tips;
// near "actor_position" and the trailing "wake_position" they lean away and are pressed down, so the
// plants part around the player and close again behind.
uniform float wind_strength = 1.0;
uniform float interaction_strength = 1.0;
uniform vec2 actor_position = vec2(-100000.0);
uniform vec2 wake_position = vec2(-100000.0);
// The frame layout of the plant picture.
uniform float frame_gap = 2.0;
uniform vec2 frame_size = vec2(24.0, 30.0);

void main() {
    vec2 texel = v_uv / u_texture_pixel_size;
    float stride = frame_size.x + frame_gap;
    float column = floor((texel.x - frame_gap) / stride);
    float left = frame_gap + column * stride;
    float row = texel.y - frame_gap;
    float height = clamp(1.0 - row / frame_size.y, 0.0, 1.0);
    // Mirrored clumps run their texture coordinates backwards across the screen.
    float facing = dFdx(v_uv.x) < 0.0 ? -1.0 : 1.0;

    vec2 w = v_world_position;
    float gust = sin(u_time * 1.6 + w.x * 0.011 + w.y * 0.017) + 0.45 * sin(u_time * 2.7 - w.x * 0.029 + w.y * 0.008);
    float sway = wind_strength * (0.6 + 0.9 * gust) * height * height;

    vec2 to_actor = (w - actor_position) * vec2(1.0, 2.0);
    float actor_near = 1.0 - smoothstep(6.0, 30.0, length(to_actor));
    vec2 to_wake = (w - wake_position) * vec2(1.0, 2.0);
    float wake_near = 1.0 - smoothstep(5.0, 24.0, length(to_wake));
    float apart = to_actor.x / max(length(to_actor), 1.0) * actor_near * 5.0 +
                  to_wake.x / max(length(to_wake), 1.0) * wake_near * 3.0;
    float push = interaction_strength * apart * height;
    float press = interaction_strength * max(actor_near, 0.7 * wake_near) * height * 6.0;

    texel.x -= floor(sway + push + 0.5) * facing;
    texel.y -= floor(press + 0.5);
    if (texel.x < left || texel.x >= left + frame_size.x || texel.y < frame_gap) discard;
    vec4 c = texture(u_texture, texel * u_texture_pixel_size);
    if (c.a < 0.01) discard;
    frag_color = c * v_color;
}
