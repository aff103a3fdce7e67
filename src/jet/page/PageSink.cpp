/*
 * Gathers consecutive pages in run_ and writes them at offsets taken from their page numbers,
 * through a descriptor borrowed from file_. Pages may come in another order than allocate() gave
 * them, since one that does not continue the run sends the buffered run out first. close() drains
 * the run, sets the length, syncs and only then commits.
 */
#include "jet/page/PageSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {
constexpr uint32_t kRunPages = 256;  // 1 MiB (Jet 4) per write call
}

PageSink::PageSink(const std::filesystem::path& destination, const Format& format)
    : path_(destination),
      format_(format),
      file_(destination),
      fd_(file_.fd()),
      maxPages_(format.maxPages) {
    run_.reserve(size_t(kRunPages) * format_.pageSize);
}

PageSink::~PageSink() = default;

void PageSink::fail(const char* what) const {
    throw JetError(std::string(what) + " " + path_.string() + ": " + std::strerror(errno));
}

bool PageSink::canAllocate(uint32_t pages) const {
    // Summed in 64 bits so it cannot wrap. With a limit of 100 and a reserve of 10, one page is
    // granted at a count of 89 but not at 90.
    return uint64_t(pageCount_) + pages + reserve_ <= maxPages_;
}

uint32_t PageSink::allocate() {
    if (!canAllocate(1)) {
        throw JetError("the file " + path_.string() + " would pass the " + format_.sizeLimitText +
                       " limit of an " + format_.productName + " file");
    }
    return pageCount_++;
}

void PageSink::write(uint32_t page, const uint8_t* data) {
    // With pages 5 to 7 buffered, page 8 joins them; page 3 or a second 7 forces them out first.
    if (runPages_ > 0 && (page != runStart_ + runPages_ || runPages_ == kRunPages)) {
        flushRun();
    }
    if (runPages_ == 0) {
        runStart_ = page;
        run_.clear();
    }
    run_.insert(run_.end(), data, data + format_.pageSize);
    // Encrypts the copy in run_, so the caller's bytes stay as they were.
    if (encryptor_ && page != 0) {
        encryptor_->encrypt(page, std::span(run_).last(format_.pageSize));
    }
    ++runPages_;
}

void PageSink::flushRun() {
    if (runPages_ == 0) {
        return;
    }
    const uint8_t* p = run_.data();
    size_t left = run_.size();
    off_t at = off_t(runStart_) * format_.pageSize;
    while (left > 0) {
        ssize_t n = ::pwrite(fd_, p, left, at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write");
        }
        p += n;
        left -= size_t(n);
        at += n;
    }
    runPages_ = 0;
    run_.clear();
}

void PageSink::flush() {
    flushRun();
    // Allocated pages that were never written read as zeros after this.
    if (::ftruncate(fd_, off_t(pageCount_) * format_.pageSize) != 0) {
        fail("cannot size");
    }
}

void PageSink::close() {
    if (fd_ < 0) {
        return;
    }
    flush();
    if (::fsync(fd_) != 0) {
        fail("cannot sync");
    }
    fd_ = -1;
    file_.commit();
}

void PageSink::discard() noexcept {
    fd_ = -1;
    file_.discard();
}

}  // namespace velunder::jet
