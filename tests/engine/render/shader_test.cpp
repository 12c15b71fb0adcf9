/*
 * Checks how shader source is read and rewritten as text, and how a material stores the values
 * meant for it. Source arrives from a pair of files, from mounted content or from a string, and
 * uniform names, literal defaults and bool constants are picked out of it while comments are
 * ignored. The source as given and the GLSL meant for the device are compared side by side, since
 * rewriting must not shift line breaks. Version numbers have to grow on a change, which is how a
 * stale copy can be noticed.
 */
#include "engine/render/shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/log_capture.h"
#include "engine/io/content.h"
#include "engine/render/shader_material.h"
#include "temp_dir.h"

using namespace qrv;

TEST(Shader, LoadsFromFilesAndListsItsUniforms) {
    namespace fs = std::filesystem;
    const qrv::test::TempDir temp("qrv_shader_test");
    const fs::path dir = temp.path();
    fs::create_directories(dir / "scripts");
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the shader is loaded. The two commented uniforms must not be listed.
    std::ofstream(dir / "scripts/silhouette.frag")
        << "uniform vec4 tint; // uniform float not_this;\n"
           "/* uniform int nor_this; */ uniform highp float frame_uv[4];\n"
           "uniform sampler2D tree_texture;\n"
           "void main() { frag_color = tint; }\n";
    std::ofstream(dir / "scripts/silhouette.vert") << "uniform vec2 sway;\nvoid main() { qrv_vertex(); }\n";
    // The path has no extension: the .frag and .vert files beside each other make one shader.
    auto s = Shader::load((dir / "scripts/silhouette").string());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_name(), (dir / "scripts/silhouette").string());
    EXPECT_NE(s->get_vertex_code().find("qrv_vertex"), std::string::npos);
    // Vertex uniforms come first, then the fragment ones in source order. An array is listed by
    // its bare name, without the [4].
    EXPECT_EQ(s->get_uniform_names(), (std::vector<std::string>{"sway", "tint", "frame_uv", "tree_texture"}));
    // Through the content, a shader is named by its id.
    Content content;
    // Ids are relative to the mounted folder, so the same files are now found as
    // "scripts/silhouette".
    ASSERT_TRUE(content.mount_folder(dir).ok());
    auto by_id = Shader::load_from_content(content, "scripts/silhouette");
    ASSERT_NE(by_id, nullptr);
    EXPECT_EQ(by_id->get_name(), "scripts/silhouette");
    EXPECT_EQ(by_id->get_fragment_code(), s->get_fragment_code());
    const uint64_t v = s->version();
    s->set_code("void main() {}");
    EXPECT_GT(s->version(), v);

    LogCapture log;
    EXPECT_EQ(Shader::load((dir / "nothing").string()), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "nothing.frag"));
    // An id that climbs out of the content with ".." yields null.
    EXPECT_EQ(Shader::load_from_content(content, "../escape"), nullptr);
    fs::remove_all(dir);
}

TEST(Shader, ReadsUniformDefaultsAndTakesThemOutOfTheCompiledCode) {
    const std::string code =
        "uniform float strength = 0.5; uniform mediump int steps = -3;\n"
        "uniform bool lit = true;\n"
        "uniform vec2 sway = vec2(1.0, -2.5e-1);\n"
        "uniform vec3 grey = vec3(0.25);\n"
        "uniform vec4 tint = vec4(1.0, 0.9, 0.8, 1.0); // uniform float commented = 2.0;\n"
        "/* uniform float hidden = 1.0; */ uniform float plain;\n"
        "uniform float weird = pow(2.0, 3.0);\n"
        "void main() { frag_color = tint * strength; }\n";
    // Capturing starts before the shader is created, so warnings raised while its code is read are
    // counted too.
    LogCapture log;
    auto s = Shader::create("defaults", code);
    EXPECT_EQ(s->get_default("strength"), Variant(0.5));
    EXPECT_EQ(s->get_default("steps"), Variant(-3));
    EXPECT_EQ(s->get_default("lit"), Variant(true));
    EXPECT_EQ(s->get_default("sway"), Variant(Vector2{1.0f, -0.25f}));
    // A single literal fills all three components, as in GLSL.
    EXPECT_EQ(s->get_default("grey"), Variant(Vector3{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(s->get_default("tint"), Variant(Color{1.0f, 0.9f, 0.8f, 1.0f}));
    // These have no default for different reasons: no initialiser, two declarations inside
    // comments, and a function call where a literal is needed.
    for (const char* none : {"plain", "commented", "hidden", "weird"})
        EXPECT_TRUE(s->get_default(none).is_nil()) << none;
    // What the shader cannot say in literals is refused by name, and compiles to zero.
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "'weird'"));
    // Exactly one warning: neither the commented declarations nor the plain one may cause noise.
    EXPECT_EQ(log.count(LogLevel::WARNING), 1u);

    // The device's code has no initialiser left, but the same lines and columns; comments stay.
    const std::string& glsl = s->get_glsl_fragment_code();
    // Equal length shows that initialisers are overwritten in place, not cut out, which keeps
    // later columns where they were.
    EXPECT_EQ(glsl.size(), code.size());
    EXPECT_EQ(glsl.find("= 0.5"), std::string::npos);
    EXPECT_EQ(glsl.find("vec4(1.0, 0.9"), std::string::npos);
    EXPECT_NE(glsl.find("uniform float commented = 2.0;"), std::string::npos);
    EXPECT_NE(glsl.find("frag_color = tint * strength;"), std::string::npos);
    EXPECT_EQ(glsl.find('\n'), code.find('\n'));
    EXPECT_EQ(s->get_fragment_code(), code);
    // New code, new defaults.
    s->set_code("uniform float strength = 2.0;\nvoid main() {}\n");
    EXPECT_EQ(s->get_default("strength"), Variant(2.0));
    EXPECT_TRUE(s->get_default("tint").is_nil());
}

TEST(Shader, CompilesInItsBoolUniformsOnlyWhenAsked) {
    const std::string code =
        "#pragma qrv_constant_bools\n"
        "uniform bool lit = true; uniform float strength = 0.5;\n"
        "uniform bool\n  wet; // uniform bool commented;\n"
        "/* uniform bool hidden; */ uniform int steps;\n"
        "void main() { frag_color = lit && wet ? vec4(strength) : vec4(0.0); }\n";
    auto s = Shader::create("constants", code);
    // The order of this list gives each bool its bit in the mask: lit is bit 0 and wet is bit 1.
    // Bools in comments take no bit.
    EXPECT_EQ(s->get_constant_bools(), (std::vector<std::string>{"lit", "wet"}));
    // Mask 0b10 turns wet on and lit off. The mask decides even against the default written in the
    // source, which is true for lit.
    const std::string wet_only = s->get_glsl_fragment_code(0b10);
    EXPECT_NE(wet_only.find("const bool lit = false;"), std::string::npos);
    EXPECT_NE(wet_only.find("const bool wet = true;"), std::string::npos);
    // The first "uniform bool" left is the one in the comment, so both live declarations were
    // replaced, including wet, which is split over two lines.
    EXPECT_EQ(wet_only.find("uniform bool"), wet_only.find("uniform bool commented"));
    EXPECT_NE(wet_only.find("uniform float strength"), std::string::npos);
    EXPECT_NE(wet_only.find("uniform int steps"), std::string::npos);
    // Line breaks stay where they were, so the driver's line numbers still point into the source.
    EXPECT_EQ(std::count(wet_only.begin(), wet_only.end(), '\n'), std::count(code.begin(), code.end(), '\n'));
    EXPECT_EQ(wet_only.substr(wet_only.find("void main")), code.substr(code.find("void main")));
    EXPECT_EQ(s->get_default("lit"), Variant(true));

    // Without the pragma (or with it only in a comment) the bools stay uniforms.
    for (const char* first : {"", "// #pragma qrv_constant_bools\n"}) {
        auto plain = Shader::create("uniforms", std::string(first) + code.substr(code.find('\n') + 1));
        EXPECT_TRUE(plain->get_constant_bools().empty()) << first;
        // With no constant bools, even a mask with all 64 bits set changes nothing.
        EXPECT_EQ(plain->get_glsl_fragment_code(~uint64_t(0)), plain->get_glsl_fragment_code()) << first;
    }
}

TEST(ShaderMaterial, ParametersFromVariantsAreCheckedAndKept) {
    ShaderMaterial m;
    EXPECT_TRUE(m.set_shader_parameter_variant("tint", Variant(Color{1, 0, 0, 1})));
    EXPECT_TRUE(m.set_shader_parameter_variant("rect", Variant(Rect2{1, 2, 3, 4})));
    EXPECT_TRUE(m.set_shader_parameter_variant("count", Variant(7)));
    EXPECT_TRUE(m.set_shader_parameter_variant("profile", Variant(PackedFloat32Array{1, 2})));
    EXPECT_FALSE(m.set_shader_parameter_variant("bad", Variant(std::nan(""))));
    // Integers are held as int32_t, and 2 to the power of 40 does not fit, so the value is
    // refused.
    EXPECT_FALSE(m.set_shader_parameter_variant("huge", Variant(int64_t(1) << 40)));
    EXPECT_FALSE(m.set_shader_parameter_variant("text", Variant("no")));
    EXPECT_FALSE(m.set_shader_parameter_variant("nan_array", Variant(PackedFloat32Array{1, std::nanf("")})));
    // A Rect2 is kept as four numbers in a Color: position first, then size.
    EXPECT_EQ(std::get<Color>(*m.get_shader_parameter("rect")), (Color{1, 2, 3, 4}));
    EXPECT_EQ(std::get<int32_t>(*m.get_shader_parameter("count")), 7);
    EXPECT_EQ(m.get_shader_parameter("bad"), nullptr);
    // Setting again replaces in place and moves the version, so devices upload it again.
    const uint64_t v = m.version();
    // The new value may have another type: count held the integer 7 and now holds a float.
    m.set_shader_parameter("count", 0.5);
    EXPECT_EQ(std::get<float>(*m.get_shader_parameter("count")), 0.5f);
    EXPECT_GT(m.version(), v);
    // tint, rect, count and profile: the second count added no entry, and the four refused values
    // left none behind.
    EXPECT_EQ(m.get_parameters().size(), 4u);
    // A bool must stay a bool and not turn into a number on the way in.
    m.set_shader_parameter("flag", true);
    EXPECT_TRUE(std::holds_alternative<bool>(*m.get_shader_parameter("flag")));
}
