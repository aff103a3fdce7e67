#pragma once

#include "common/Exception.h"

namespace velunder::jet {

// Any failure of the storage engine: a malformed or unsupported file, a value a column cannot
// hold, a limit of the format. The message names what was wrong and where.
class JetError : public Exception {
  public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EJetError"; }
};

// The engine's own scratch files could not be made, written or read (a full disk, a missing
// folder): a fault of where the program works, never of the file being read or written.
class ScratchFileError : public JetError {
  public:
    using JetError::JetError;
};

}  // namespace velunder::jet
