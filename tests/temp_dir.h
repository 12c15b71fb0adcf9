#pragma once
// A temporary folder of its own for each test that needs one, removed again at its end. mkdtemp picks
// a name nobody else holds, so two runs of the same test at once (parallel CTest, two checkouts)
// never share a folder.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qrv::test {

class TempDir {
  public:
    explicit TempDir(const std::string& tag = "qrv") {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  private:
    std::filesystem::path path_;
};

}  // namespace qrv::test
