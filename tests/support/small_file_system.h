// A small file system for tests of a full disk: a tmpfs mounted on a folder
// for the object's lifetime (needs the right to mount; Mounted() says).
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>
#include <string>

namespace corvane::test {

class SmallFileSystem {
public:
    SmallFileSystem(std::string folder, const char* size) : folder_(std::move(folder)) {
        const std::string options = std::string("size=") + size;
        mounted_ =
            mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Takes every free byte with a file of its own.
    void Fill() {
        std::FILE* f = std::fopen(Filler().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string page(4096, 'f');
        while (std::fwrite(page.data(), 1, page.size(), f) == page.size()) {
        }
        std::clearerr(f);
        while (std::fwrite("f", 1, 1, f) == 1) {
        }
        std::fclose(f);
    }
    void Free() { std::remove(Filler().c_str()); }

private:
    std::string Filler() const { return folder_ + "/filler"; }
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace corvane::test
