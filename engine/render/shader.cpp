#include "engine/render/shader.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/content.h"

namespace qrv {

namespace {

std::atomic<uint64_t> next_shader_rid{1};

bool read_text(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void collect_uniforms(const std::string& code, std::vector<std::string>& names) {
    // A light scan: "uniform [precision] type name[ [n] ];" outside comments is all the canvas
    // shaders use, and a miss only hides a name from this listing, never from the device.
    std::string text;
    text.reserve(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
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
        size_t cut = name.find_first_of("[;=");
        if (cut != std::string::npos) name.resize(cut);
        if (name.empty()) continue;
        bool seen = false;
        for (auto& n : names)
            seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
}

}  // namespace

Shader::Shader(std::string name, std::string fragment_code, std::string vertex_code)
    : name_(std::move(name)),
      fragment_(std::move(fragment_code)),
      vertex_(std::move(vertex_code)),
      rid_(next_shader_rid.fetch_add(1, std::memory_order_relaxed)) {}

std::shared_ptr<Shader> Shader::create(std::string name, std::string fragment_code, std::string vertex_code) {
    return std::make_shared<Shader>(std::move(name), std::move(fragment_code), std::move(vertex_code));
}

std::shared_ptr<Shader> Shader::load(const std::string& base) {
    std::string fragment, vertex;
    if (!read_text(base + ".frag", fragment)) {
        log_warning("Could not read shader %s.frag", base.c_str());
        return nullptr;
    }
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

void Shader::set_code(std::string fragment_code, std::string vertex_code) {
    fragment_ = std::move(fragment_code);
    vertex_ = std::move(vertex_code);
    ++version_;
}

std::vector<std::string> Shader::get_uniform_names() const {
    std::vector<std::string> names;
    collect_uniforms(vertex_, names);
    collect_uniforms(fragment_, names);
    return names;
}

}  // namespace qrv
