// A soldier standing in a river: below the waterline ("water_y", world y) the sprite is cut away,
// and a band just above it takes the water's grey-green so the body seems to enter the water.
uniform float water_y = 1.0e9;

const vec3 WATER = vec3(0.247, 0.392, 0.408);
const vec3 SHALLOW = vec3(0.373, 0.541, 0.525);
const vec3 FOAM = vec3(0.867, 0.902, 0.851);

void main() {
    vec4 c = texture(u_texture, v_uv) * v_color;
    float below = v_world_position.y - water_y;
    if (below > 0.0) discard;
    if (below > -1.0) c.rgb = mix(c.rgb, FOAM, 0.7);
    else if (below > -4.0) c.rgb = mix(c.rgb, SHALLOW, 0.45);
    else if (below > -7.0) c.rgb = mix(c.rgb, WATER, 0.18);
    frag_color = c;
}
