#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Exception.h"

namespace velunder::jet {

// What kind of failure a JetError reports, for callers that act on it (ask for a password, say
// the file is not a database, ...). The message is for people; the kind is for code: no caller
// tells errors apart by their text.
enum class JetErrorKind : uint8_t {
    Other,            // any failure not told apart below
    PasswordNeeded,   // the file is encrypted with a password and none was given
    PasswordWrong,    // the password given does not open the file
    NotAccessFile,    // not a Jet or ACE database at all
    Unsupported,      // a database of a version, scheme or feature this engine does not handle
    Damaged,          // a structure of the file is malformed; page() says where when known
    ValueDoesNotFit,  // a value the column it is written into cannot hold
    ScratchFile,      // the engine's own scratch files failed (see ScratchFileError)
};

// Any failure of the storage engine: a malformed or unsupported file, a value a column cannot
// hold, a limit of the format. The message names what was wrong and where.
class JetError : public Exception {
  public:
    explicit JetError(const std::string& message) : Exception(message) {}
    JetError(JetErrorKind kind, const std::string& message,
             std::optional<uint32_t> page = std::nullopt)
        : Exception(message), kind_(kind), page_(page) {}
    // The same failure told with more context: its kind and page stay.
    JetError(const JetError& cause, const std::string& message)
        : Exception(message), kind_(cause.kind_), page_(cause.page_) {}
    const char* className() const noexcept override { return "EJetError"; }

    JetErrorKind kind() const noexcept { return kind_; }
    // The page a Damaged error was found on, when one page is to blame.
    std::optional<uint32_t> page() const noexcept { return page_; }

  private:
    JetErrorKind kind_ = JetErrorKind::Other;
    std::optional<uint32_t> page_;
};

// The engine's own scratch files could not be made, written or read (a full disk, a missing
// folder): a fault of where the program works, never of the file being read or written.
class ScratchFileError : public JetError {
  public:
    explicit ScratchFileError(const std::string& message)
        : JetError(JetErrorKind::ScratchFile, message) {}
};

}  // namespace velunder::jet
