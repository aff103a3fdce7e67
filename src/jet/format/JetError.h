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

}  // namespace velunder::jet
