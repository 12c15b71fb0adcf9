#include "engine/render/shader.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/content.h"

namespace qrv {

namespace {

// Relaxed increments are enough, as an id only has to be unique. Counting starts at 1.
std::atomic<uint64_t> next_shader_rid{1};

// Leaves out untouched when the file cannot be opened; load relies on this for a missing vertex
// file.
bool read_text(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Adds to names without clearing it and skips names already there, so a uniform declared in both
// stages is listed once.
void collect_uniforms(const std::string& code, std::vector<std::string>& names) {
    // A light scan: "uniform [precision] type name[ [n] ];" outside comments is all the canvas
    // shaders use, and a miss only hides a name from this listing, never from the device.
    std::string text;
    text.reserve(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        // Stops on the line break, which is then appended below and keeps the words on either side
        // apart. A comment that ends the source leaves i at the size, hence the check before the
        // append.
        if (code.compare(i, 2, "//") == 0) {
            while (i < code.size() && code[i] != '\n')
                ++i;
        } else if (code.compare(i, 2, "/*") == 0) {
            size_t end = code.find("*/", i + 2);
            i = end == std::string::npos ? code.size() : end + 1;
            text += ' ';
            continue;
        }
        if (i < code.size()) text += code[i];
    }
    std::istringstream words(text);
    std::string w;
    while (words >> w) {
        if (w != "uniform") continue;
        std::string type, name;
        if (!(words >> type)) break;
        if (type == "lowp" || type == "mediump" || type == "highp")
            if (!(words >> type)) break;
        if (!(words >> name)) break;
        // The word may carry more than the name: "weights[4];" is cut to "weights".
        size_t cut = name.find_first_of("[;=");
        if (cut != std::string::npos) name.resize(cut);
        if (name.empty()) continue;
        bool seen = false;
        for (auto& n : names)
            seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return t;
}

bool parse_real(std::string_view t, float& out) {
    t = trim(t);
    // strtod does not know GLSL's f suffix: "0.5f" has to become "0.5" or the check on end would
    // refuse it.
    if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.remove_suffix(1);
    if (t.empty() || t.size() > 64) return false;
    const std::string text(t);
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    // The whole text must be one number, so an expression such as "0.5*2" is refused. The limit of
    // 3.0e38 lies just under the largest float, which keeps the cast below finite.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(d) || std::abs(d) > 3.0e38)
        return false;
    out = float(d);
    return true;
}

bool parse_int(std::string_view t, float& out) {
    t = trim(t);
    if (t.empty() || t.size() > 16) return false;
    const std::string text(t);
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the prefixes GLSL also has: "0x1F" gives 31 and "010" gives 8.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end != text.c_str() + text.size() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = float(v);
    return true;
}

// The initialiser text of one uniform of `type` into d; false when it is not one we read.
bool parse_default(std::string_view type, std::string_view text, Shader::UniformDefault& d) {
    text = trim(text);
    if (type == "float") {
        // Drops the six characters of "float(" and the closing bracket: "float(0.5)" has 10
        // characters, so 10 - 7 = 3 are kept, "0.5".
        if (text.starts_with("float(") && text.ends_with(")")) text = text.substr(6, text.size() - 7);
        return parse_real(text, d.value[0]);
    }
    if (type == "int") {
        d.integer = true;
        if (text.starts_with("int(") && text.ends_with(")")) text = text.substr(4, text.size() - 5);
        return parse_int(text, d.value[0]);
    }
    if (type == "bool") {
        d.integer = d.boolean = true;
        if (text != "true" && text != "false") return false;
        d.value[0] = text == "true" ? 1.0f : 0.0f;
        return true;
    }
    // Only vec2, vec3 and vec4 get past here; matrices, samplers and integer vectors are refused.
    if (type.size() != 4 || !type.starts_with("vec") || type[3] < '2' || type[3] > '4') return false;
    d.components = type[3] - '0';
    if (!text.starts_with(type) || !text.ends_with(")")) return false;
    // What follows the four letters of the type, trimmed so that "vec3 (1.0)" is read too. For
    // "vec2(1.0, 0.5)" this is "(1.0, 0.5)", and the loop below then reads 1.0 and 0.5.
    std::string_view args = trim(text.substr(4, text.size() - 4));
    if (args.empty() || args.front() != '(') return false;
    args = args.substr(1, args.size() - 2);
    std::vector<float> values;
    while (true) {
        const size_t comma = args.find(',');
        float v = 0;
        if (!parse_real(args.substr(0, comma), v)) return false;
        values.push_back(v);
        if (comma == std::string_view::npos) break;
        args.remove_prefix(comma + 1);
    }
    // A single value fills every component: vec3(0.5) gives 0.5, 0.5, 0.5. Otherwise the count
    // must match the type exactly.
    if (values.size() == 1) values.assign(size_t(d.components), values[0]);
    if (values.size() != size_t(d.components)) return false;
    for (size_t i = 0; i < values.size(); ++i)
        d.value[i] = values[i];
    return true;
}

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

constexpr std::string_view CONSTANT_BOOLS = "#pragma qrv_constant_bools";

// Calls visit(start, end, type, name) for each uniform declaration outside comments: [start, end]
// spans "uniform" to its ';'.
template <class Visit>
void each_uniform(const std::string& code, Visit&& visit) {
    // Visits in source order. The visitor gets offsets into code, so code must keep its length and
    // place during the walk.
    for (size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) return;
            continue;
        }
        if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) return;
            // find stopped on the '*'; this step and the loop's own move past the '/'.
            ++i;
            continue;
        }
        // Matches the whole word only, so "uniforms" or "my_uniform" does not start a declaration.
        if (code.compare(i, 7, "uniform") != 0 || (i > 0 && is_word_char(code[i - 1])) ||
            (i + 7 < code.size() && is_word_char(code[i + 7])))
            continue;
        const size_t end = code.find(';', i);
        if (end == std::string::npos) return;
        std::istringstream words(code.substr(i + 7, end - i - 7));
        std::string type, name;
        words >> type;
        if (type == "lowp" || type == "mediump" || type == "highp") words >> type;
        words >> name;
        // The name may run into what follows it: "strength=0.5" is cut to "strength". A
        // declaration without a name yields an empty one, which the visitors have to allow for.
        const size_t cut = name.find_first_of("=[");
        if (cut != std::string::npos) name.resize(cut);
        visit(i, end, type, name);
        i = end;
    }
}

// Blanks out "= value" of every uniform declaration in code (outside comments) and collects the
// values it can read; one it cannot read is still blanked (the uniform then defaults to zero).
void strip_defaults(std::string& code, const std::string& shader_name, std::vector<Shader::UniformDefault>& out) {
    std::vector<std::pair<size_t, size_t>> values;  // from '=' to the ';', blanked once the walk is done
    each_uniform(code, [&](size_t start, size_t end, const std::string& type, const std::string& name) {
        const size_t eq = code.find('=', start);
        // Without an initialiser, the next '=' lies past this declaration's ';' and belongs to
        // other code.
        if (eq == std::string::npos || eq > end) return;
        Shader::UniformDefault d;
        d.name = name;
        // With no bracket find returns npos, the largest size_t, so the comparison is false.
        const bool array = code.find('[', start) < eq;
        if (!name.empty() && !array && parse_default(type, std::string_view(code).substr(eq + 1, end - eq - 1), d))
            out.push_back(d);
        else
            log_warning("Shader '%s': cannot read the default of uniform '%s'", shader_name.c_str(), name.c_str());
        // Recorded even when the value was not read, because GLSL ES accepts no initialiser on a
        // uniform.
        values.emplace_back(eq, end);
    });
    // Overwrites in place, so the length and every offset stay the same: "x = 0.5;" becomes "x"
    // followed by six spaces and the ';', which end leaves out of the range.
    for (const auto& [eq, end] : values)
        for (size_t k = eq; k < end; ++k)
            if (code[k] != '\n') code[k] = ' ';
}

bool has_pragma(const std::string& code) {
    for (size_t at = code.find(CONSTANT_BOOLS); at != std::string::npos; at = code.find(CONSTANT_BOOLS, at + 1)) {
        const size_t line = code.rfind('\n', at);
        const size_t begin = line == std::string::npos ? 0 : line + 1;
        if (trim(std::string_view(code).substr(begin, at - begin)).empty()) return true;
    }
    return false;
}

// Each declaration of a listed bool uniform turned into a constant of its bit's value; the line
// breaks inside a declaration are kept, so line numbers still match the source.
std::string with_constant_bools(const std::string& code, const std::vector<std::string>& names, uint64_t bools) {
    if (names.empty()) return code;
    std::string out;
    out.reserve(code.size() + 64);
    // Start of the source text not yet appended to out. Each replacement first copies up to its
    // declaration, and the rest follows after the walk.
    size_t copied = 0;
    each_uniform(code, [&](size_t start, size_t end, const std::string& type, const std::string& name) {
        if (type != "bool") return;
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) return;
        // The bit is the name's place in the list: with names a, b, c and bools 5 (binary 101), a
        // and c become true and b false. The list's limit of 64 names keeps the shift within the
        // 64-bit value.
        const bool on = (bools >> size_t(it - names.begin())) & 1u;
        out.append(code, copied, start - copied);
        out += "const bool " + name + (on ? " = true;" : " = false;");
        for (size_t k = start; k < end; ++k)
            if (code[k] == '\n') out += '\n';
        // Skips the old ';' as well, since the constant brings its own.
        copied = end + 1;
    });
    out.append(code, copied, std::string::npos);
    return out;
}

}  // namespace

Shader::Shader(std::string name, std::string fragment_code, std::string vertex_code)
    : name_(std::move(name)),
      fragment_(std::move(fragment_code)),
      vertex_(std::move(vertex_code)),
      rid_(next_shader_rid.fetch_add(1, std::memory_order_relaxed)) {
    // Runs in the body because it needs both sources, and the name for its warnings.
    read_defaults();
}

// Rebuilds everything from the untouched sources. Vertex defaults go in first, so when both stages
// give the same uniform a default, find_default returns the vertex one.
void Shader::read_defaults() {
    defaults_.clear();
    glsl_vertex_ = vertex_;
    glsl_fragment_ = fragment_;
    strip_defaults(glsl_vertex_, name_, defaults_);
    strip_defaults(glsl_fragment_, name_, defaults_);
    constant_bools_.clear();
    if (!has_pragma(fragment_) && !has_pragma(vertex_)) return;
    for (const std::string* code : {&glsl_vertex_, &glsl_fragment_})
        each_uniform(*code, [this](size_t, size_t, const std::string& type, const std::string& name) {
            // A bool past the 64th is left out of the list and so stays an ordinary uniform in the
            // compiled text.
            if (type != "bool" || name.empty() || constant_bools_.size() >= 64) return;
            // A bool declared in both stages takes one bit, which sets it alike in both.
            if (std::find(constant_bools_.begin(), constant_bools_.end(), name) == constant_bools_.end())
                constant_bools_.push_back(name);
        });
}

std::string Shader::get_glsl_fragment_code(uint64_t bools) const {
    return with_constant_bools(glsl_fragment_, constant_bools_, bools);
}

std::string Shader::get_glsl_vertex_code(uint64_t bools) const {
    return with_constant_bools(glsl_vertex_, constant_bools_, bools);
}

// The pointer leads into defaults_, so it does not outlive the next set_code.
const Shader::UniformDefault* Shader::find_default(std::string_view name) const {
    for (const UniformDefault& d : defaults_)
        if (d.name == name) return &d;
    return nullptr;
}

Variant Shader::get_default(std::string_view name) const {
    const UniformDefault* d = find_default(name);
    if (!d) return {};
    // Must come before the integer test, since a bool has both flags set.
    if (d->boolean) return d->value[0] != 0.0f;
    if (d->integer) return int64_t(d->value[0]);
    switch (d->components) {
        case 2:
            return Vector2{d->value[0], d->value[1]};
        case 3:
            return Vector3{d->value[0], d->value[1], d->value[2]};
        case 4:
            return Color{d->value[0], d->value[1], d->value[2], d->value[3]};
        default:
            return double(d->value[0]);
    }
}

std::shared_ptr<Shader> Shader::create(std::string name, std::string fragment_code, std::string vertex_code) {
    return std::make_shared<Shader>(std::move(name), std::move(fragment_code), std::move(vertex_code));
}

std::shared_ptr<Shader> Shader::load(const std::string& base) {
    std::string fragment, vertex;
    if (!read_text(base + ".frag", fragment)) {
        log_warning("Could not read shader %s.frag", base.c_str());
        return nullptr;
    }
    // The result is ignored on purpose: without the file vertex stays empty, which selects the
    // built-in vertex shader.
    read_text(base + ".vert", vertex);
    return create(base, std::move(fragment), std::move(vertex));
}

std::shared_ptr<Shader> Shader::load_from_content(const Content& content, std::string_view id) {
    const std::string base(id);
    FileBytes fragment = content.read(base + ".frag");
    if (!fragment.ok()) {
        log_warning("Could not read shader %s.frag", base.c_str());
        return nullptr;
    }
    FileBytes vertex = content.read(base + ".vert");
    return create(base, std::string(fragment.text()),
                  vertex.ok() ? std::string(vertex.text()) : std::string());
}

// The rid stays and the version moves, so a holder of compiled code can tell that the same shader
// has new text. Leaving out vertex_code drops the earlier vertex source.
void Shader::set_code(std::string fragment_code, std::string vertex_code) {
    fragment_ = std::move(fragment_code);
    vertex_ = std::move(vertex_code);
    read_defaults();
    ++version_;
}

// Scans the sources as given, vertex first, so constant bools are listed along with the other
// uniforms.
std::vector<std::string> Shader::get_uniform_names() const {
    std::vector<std::string> names;
    collect_uniforms(vertex_, names);
    collect_uniforms(fragment_, names);
    return names;
}

}  // namespace qrv
