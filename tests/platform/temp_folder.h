// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ringwell::testing {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ringwell-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Points the user's folder at a fresh folder for the test's lifetime.
class TempUserFolder : public TempFolder {
  public:
    TempUserFolder() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", path().c_str(), 1);
    }
    ~TempUserFolder() {
        if (hadOld_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    [[nodiscard]] std::filesystem::path ringwell() const { return path() / "ringwell"; }

  private:
    std::string old_;
    bool hadOld_ = false;
};

// The file's bytes; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
        std::fclose(file);
    }
    return text;
}

}  // namespace ringwell::testing
