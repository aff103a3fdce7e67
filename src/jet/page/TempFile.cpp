#include "jet/page/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

std::string quoted(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

std::filesystem::path folderOf(const std::filesystem::path& destination) {
    std::filesystem::path folder = destination.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Twelve random letters and digits: 62^12 names, so a clash with an existing file is rare and
// simply means another try.
std::string randomPart() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string s(12, ' ');
    for (char& c : s) {
        c = kChars[pick(rd)];
    }
    return s;
}

}  // namespace

void checkDestination(const std::filesystem::path& destination) {
    if (destination.empty()) {
        throw JetError("no file name was given for the new file");
    }
    struct stat st {};
    if (::stat(destination.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return;  // a new name, or a link to nothing: the new file takes the name
        }
        throw JetError("cannot look at " + quoted(destination) + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw JetError(quoted(destination) + " is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        throw JetError(quoted(destination) +
                       " is not a regular file (a device, fifo or socket); only regular files are "
                       "replaced");
    }
    // A file nobody may write is refused even where the user could replace it (as root can).
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
        throw JetError(quoted(destination) + " is read-only; it is not replaced");
    }
}

namespace {

// Whether `path` still names the file made as `id` (not one put in its place since).
bool stillTheFileMade(const std::filesystem::path& path, const FileId& id) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == id;
}

// The temporaries not yet committed or discarded, for removeOpenTempFiles().
struct OpenTempFiles {
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, FileId>> files;
};

OpenTempFiles& openTempFiles() {
    static OpenTempFiles open;
    return open;
}

void forget(const std::filesystem::path& path) noexcept {
    OpenTempFiles& open = openTempFiles();
    std::lock_guard lock(open.mutex);
    std::erase_if(open.files, [&](const auto& f) { return f.first == path; });
}

}  // namespace

void removeOpenTempFiles() noexcept {
    OpenTempFiles& open = openTempFiles();
    std::lock_guard lock(open.mutex);
    for (const auto& [path, id] : open.files) {
        if (stillTheFileMade(path, id)) {
            ::unlink(path.c_str());
        }
    }
    open.files.clear();
}

TempFile::TempFile(const std::filesystem::path& destination) : destination_(destination) {
    checkDestination(destination_);
    create(0666);
    // A file that replaces another keeps who may read it.
    struct stat old {};
    if (::stat(destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd_, old.st_mode & 0777);
    }
}

TempFile::TempFile(Scratch, const std::filesystem::path& name) : destination_(name) {
    create(0600);
}

void TempFile::create(mode_t mode) {
    std::string base = destination_.filename().string();
    if (base.size() > 200) {
        base.resize(200);  // room for the suffix within the longest name a folder takes
    }
    const std::filesystem::path folder = folderOf(destination_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        path_ = folder / (base + "." + randomPart() + ".tmp");
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0 && errno != EEXIST) {
            throw JetError("cannot create a file in the folder " + quoted(folder) + ": " +
                           std::strerror(errno));
        }
    }
    if (fd_ < 0) {
        throw JetError("cannot find a free name for a new file in the folder " + quoted(folder));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        ::unlink(path_.c_str());
        fd_ = -1;
        throw JetError("cannot look at the new file " + quoted(path_) + ": " + std::strerror(err));
    }
    id_ = FileId{st.st_dev, st.st_ino};
    {
        OpenTempFiles& open = openTempFiles();
        std::lock_guard lock(open.mutex);
        open.files.emplace_back(path_, id_);
    }
}

TempFile::~TempFile() {
    discard();
}

void TempFile::commit() {
    if (done_ || fd_ < 0) {
        throw JetError("the new file " + quoted(destination_) + " was already closed");
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw JetError("cannot close " + quoted(destination_) + ": " + std::strerror(errno));
    }
    checkDestination(destination_);
    if (!stillTheFileMade(path_, id_)) {
        throw JetError("the new file for " + quoted(destination_) +
                       " was moved away while it was written");
    }
    if (::rename(path_.c_str(), destination_.c_str()) != 0) {
        throw JetError("cannot give the new file the name " + quoted(destination_) + ": " +
                       std::strerror(errno));
    }
    done_ = true;
    forget(path_);
    // The new name lasts once the folder is on disk too; a folder that cannot be synced (some
    // file systems) still holds it.
    int dir = ::open(folderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void TempFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (done_ || path_.empty()) {
        return;
    }
    done_ = true;  // nothing more to do, whatever happens below
    forget(path_);
    if (stillTheFileMade(path_, id_)) {
        ::unlink(path_.c_str());
    }
}

}  // namespace velunder::jet
