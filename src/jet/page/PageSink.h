#pragma once

// The file a new database is written to: hands out page numbers in order (pages are only ever
// appended), refuses to grow past the format's size limit, and writes pages in batches so that
// runs of consecutive pages reach the disk in one call. The pages go to a temporary file beside
// the destination, which takes the destination's name only when close() succeeds.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "jet/crypt/PageEncryptor.h"
#include "jet/format/Format.h"
#include "jet/page/TempFile.h"

namespace velunder::jet {

class PageSink {
  public:
    // Refuses a destination that is not a regular, writable file or a new name (see TempFile).
    PageSink(const std::filesystem::path& destination, const Format& format);
    // Without close(), the temporary goes and the destination stays as it was.
    ~PageSink();
    PageSink(const PageSink&) = delete;
    PageSink& operator=(const PageSink&) = delete;

    const Format& format() const { return format_; }
    // Lowers the size limit below the format's (tests use it to reach the limit quickly).
    void setMaxPages(uint32_t pages) { maxPages_ = pages; }
    uint32_t maxPages() const { return maxPages_; }
    uint32_t pageCount() const { return pageCount_; }

    // Pages that must stay free for the work done when the file is closed (catalogue rows,
    // usage maps, table definitions); allocate() never hands them out before finishing().
    void setReserve(uint32_t pages) { reserve_ = pages; }
    // Whether `pages` more pages can be allocated while keeping the reserve.
    bool canAllocate(uint32_t pages) const;
    // The next page number allocate() returns.
    uint32_t nextPage() const { return pageCount_; }
    // A new page number; throws when the file would pass its size limit.
    uint32_t allocate();
    // From now on the reserve may be used (the file is being closed).
    void finishing() { reserve_ = 0; }

    // Pages written from now on are encrypted with `encryptor` (page 0 never is); it must
    // outlive the sink.
    void setEncryptor(const PageEncryptor* encryptor) { encryptor_ = encryptor; }

    // Writes one full page (pageSize bytes).
    void write(uint32_t page, const uint8_t* data);
    // Writes what is buffered and makes sure the file has all its allocated pages.
    void flush();
    // Flushes, syncs and closes the file, and gives it the destination's name.
    void close();
    // Drops what was written: the temporary goes, the destination stays as it was.
    void discard() noexcept;

  private:
    void flushRun();
    [[noreturn]] void fail(const char* what) const;

    std::filesystem::path path_;  // the destination, named in messages
    const Format& format_;
    TempFile file_;
    int fd_ = -1;
    uint32_t pageCount_ = 0;
    uint32_t reserve_ = 0;
    uint32_t maxPages_ = 0;
    uint32_t runStart_ = 0;
    uint32_t runPages_ = 0;
    std::vector<uint8_t> run_;
    const PageEncryptor* encryptor_ = nullptr;
};

}  // namespace velunder::jet
