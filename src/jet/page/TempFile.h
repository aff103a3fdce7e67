#pragma once

// A file built under a fresh name in the folder of the file it is meant to become, then renamed
// over it in one step once it is whole. The name is unique and the file is created exclusively,
// never through a link, so no file or link planted beforehand is ever written through; and only
// the file this object created is ever removed. A new database is written this way, and so can
// any scratch file that belongs beside its database.

#include <sys/types.h>

#include <filesystem>

#include "jet/page/FileId.h"

namespace velunder::jet {

// Refuses a destination that a new file must not take the place of: a folder, anything that is
// not a regular file (a device, a fifo, a socket), or a read-only file. Links are followed to
// judge what the name stands for; an absent destination is fine. Throws JetError naming it.
void checkDestination(const std::filesystem::path& destination);

// Removes every temporary of this process not yet moved into place or removed (each only while
// it is still the file that was made), for a process stopping on a signal. Any thread may call
// it; the temporaries' owners may go on writing into files no longer named.
void removeOpenTempFiles() noexcept;

class TempFile {
  public:
    // Checks `destination` (checkDestination) and creates the temporary beside it, readable and
    // writable as a new file would be (or with the permissions of the file it will replace).
    explicit TempFile(const std::filesystem::path& destination);
    // A scratch file, never to be committed: made beside `name` under a name that starts with
    // it, readable and writable by its owner only, whatever is found at `name` itself.
    struct Scratch {};
    TempFile(Scratch, const std::filesystem::path& name);
    // Removes the temporary unless commit() has moved it into place.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& destination() const { return destination_; }

    // Closes the written (and synced) temporary and renames it over the destination, which is
    // checked again first. Throws JetError, leaving the destination as it was, when it cannot.
    void commit();
    // Closes and removes the temporary now, if it is still the file this object made.
    void discard() noexcept;

  private:
    void create(mode_t mode);

    std::filesystem::path destination_;
    std::filesystem::path path_;
    FileId id_;
    int fd_ = -1;
    bool done_ = false;  // moved into place or removed
};

}  // namespace velunder::jet
