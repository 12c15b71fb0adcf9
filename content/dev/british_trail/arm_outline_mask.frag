// The inner-contour mask of a model soldier: every pixel of the body carries its vertex colour as
// data, not as a colour (red arm weight, green height / 2, blue lower-arm weight, alpha how near the
// centre line), and weapons over it come in black. Drawn without blending, so the alpha is kept.
void main() {
    frag_color = v_color;
}
