#pragma once
// The files one forge run makes, keyed by their content path. Writing leaves a file alone when its
// bytes are already those, so a re-run that changes nothing changes no file's time.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class ForgeOutput {
  public:
    void add_png(const std::string& path, const Image& image);
    void add_bytes(const std::string& path, std::vector<uint8_t> bytes);
    const std::map<std::string, std::vector<uint8_t>>& files() const { return files_; }

    // Writes every file under `root`; false (with the reason on stderr) when one fails.
    bool write(const std::filesystem::path& root) const;

  private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

}  // namespace qrv::forge
