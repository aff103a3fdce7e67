#pragma once

// A small tmpfs mounted on a folder for one test, to fill a disk on purpose. Mounting needs root;
// where it cannot be done the test is skipped with one line saying so.

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace velunder::test {

class SmallFilesystem {
  public:
    // `size` as mount takes it: "64k", "512k".
    SmallFilesystem(const std::filesystem::path& dir, const char* size) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

#define VELUNDER_REQUIRE_SMALL_FILESYSTEM(var, dir, size)                    \
    const ::velunder::test::SmallFilesystem var((dir), (size));              \
    if (!var.mounted()) {                                                    \
        GTEST_SKIP() << "cannot mount a small filesystem here (needs root)"; \
    }

}  // namespace velunder::test
