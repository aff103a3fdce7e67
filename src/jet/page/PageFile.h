#pragma once

// Page I/O over an Access file: fixed-size pages read by number, from a file on disk or from a
// buffer in memory (the fuzz target and tests use the latter). The pages of an encrypted file
// come out decrypted once its decryptor is set.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/crypt/PageDecryptor.h"
#include "jet/page/FileId.h"

namespace velunder::jet {

class PageFile {
  public:
    // Opens the file read-only; throws JetError naming the path when it cannot or when it is not
    // a regular file (a fifo is refused at once, not waited on).
    static PageFile openFile(const std::string& path);
    // Keeps a copy of the bytes.
    static PageFile fromBytes(std::span<const uint8_t> bytes, std::string name = "<memory>");

    PageFile(PageFile&& other) noexcept;
    PageFile& operator=(PageFile&& other) noexcept;
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();

    const std::string& name() const { return name_; }
    uint64_t sizeBytes() const { return size_; }
    // The file on disk; nothing for bytes in memory.
    std::optional<FileId> id() const { return id_; }

    // Reads `length` bytes at `offset`; throws JetError when the file is shorter.
    void readAt(uint64_t offset, uint8_t* out, size_t length) const;

    // Pages are counted once the page size is known; a partial last page does not count.
    void setPageSize(uint32_t pageSize) { pageSize_ = pageSize; }
    uint32_t pageSize() const { return pageSize_; }
    uint32_t pageCount() const;

    // Reads page `page` into `out` (resized to the page size), decrypted where the file is
    // encrypted; throws JetError for a page beyond the end of the file.
    void readPage(uint32_t page, std::vector<uint8_t>& out) const;

    // Every page but the header page passes through `pages` from now on.
    void setDecryptor(std::unique_ptr<PageDecryptor> pages) { decryptor_ = std::move(pages); }
    const PageDecryptor* decryptor() const { return decryptor_.get(); }

  private:
    PageFile() = default;
    std::string name_;
    int fd_ = -1;
    std::vector<uint8_t> memory_;
    uint64_t size_ = 0;
    uint32_t pageSize_ = 0;
    std::optional<FileId> id_;
    std::unique_ptr<PageDecryptor> decryptor_;
};

}  // namespace velunder::jet
