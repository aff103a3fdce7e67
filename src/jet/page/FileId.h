#pragma once

// Which file a path names, as the file system tells files apart: device and inode. Two names
// (a link, a second path) of one file have the same FileId.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

namespace velunder::jet {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// Whether `path` (links followed) names the file `id`; false when it names nothing.
inline bool sameFile(const std::filesystem::path& path, const FileId& id) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == id;
}

}  // namespace velunder::jet
