#include "jet/page/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "jet/format/JetError.h"

namespace velunder::jet {

PageFile PageFile::openFile(const std::string& path) {
    PageFile f;
    f.name_ = path;
    // Without O_NONBLOCK, opening a fifo waits for a writer, perhaps for ever; the file type is
    // checked right after.
    f.fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd_ < 0) {
        throw JetError("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(f.fd_, &st) != 0) {
        throw JetError("cannot read " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw JetError(JetErrorKind::NotAccessFile, path + " is a folder, not an Access file");
    }
    if (!S_ISREG(st.st_mode)) {
        throw JetError(JetErrorKind::NotAccessFile,
                       path + " is not a regular file (a device, fifo or socket)");
    }
    f.size_ = static_cast<uint64_t>(st.st_size);
    f.id_ = FileId{st.st_dev, st.st_ino};
    return f;
}

PageFile PageFile::fromBytes(std::span<const uint8_t> bytes, std::string name) {
    PageFile f;
    f.name_ = std::move(name);
    f.memory_.assign(bytes.begin(), bytes.end());
    f.size_ = f.memory_.size();
    return f;
}

PageFile::PageFile(PageFile&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      memory_(std::move(other.memory_)),
      size_(other.size_),
      pageSize_(other.pageSize_),
      id_(other.id_),
      decryptor_(std::move(other.decryptor_)) {}

PageFile& PageFile::operator=(PageFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        name_ = std::move(other.name_);
        fd_ = std::exchange(other.fd_, -1);
        memory_ = std::move(other.memory_);
        size_ = other.size_;
        pageSize_ = other.pageSize_;
        id_ = other.id_;
        decryptor_ = std::move(other.decryptor_);
    }
    return *this;
}

PageFile::~PageFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

uint32_t PageFile::pageCount() const {
    if (pageSize_ == 0) {
        return 0;
    }
    uint64_t n = size_ / pageSize_;
    return n > 0xFFFFFFu ? 0xFFFFFFu : static_cast<uint32_t>(n);  // page numbers are 24-bit
}

void PageFile::readAt(uint64_t offset, uint8_t* out, size_t length) const {
    if (offset > size_ || length > size_ - offset) {
        throw JetError(name_ + ": read of " + std::to_string(length) + " bytes at offset " +
                       std::to_string(offset) + " is beyond the end of the file (" +
                       std::to_string(size_) + " bytes)");
    }
    if (length == 0) {
        return;
    }
    if (fd_ < 0) {
        std::memcpy(out, memory_.data() + offset, length);
        return;
    }
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw JetError(name_ + ": read error at offset " + std::to_string(offset + done) +
                           (n < 0 ? std::string(": ") + std::strerror(errno) : ": file shrank"));
        }
        done += static_cast<size_t>(n);
    }
}

void PageFile::readPage(uint32_t page, std::vector<uint8_t>& out) const {
    if (page >= pageCount()) {
        throw JetError(JetErrorKind::Damaged,
                       name_ + ": page " + std::to_string(page) +
                           " is beyond the end of the file (" + std::to_string(pageCount()) +
                           " pages)",
                       page);
    }
    out.resize(pageSize_);
    readAt(static_cast<uint64_t>(page) * pageSize_, out.data(), pageSize_);
    if (decryptor_ && page != 0) {
        decryptor_->decrypt(page, out);
    }
}

}  // namespace velunder::jet
