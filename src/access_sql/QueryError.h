#pragma once

#include "common/Exception.h"

namespace velunder::access_sql {

// A saved query whose stored rows do not make a statement; the message names the query.
class QueryError : public Exception {
  public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EQueryError"; }
};

}  // namespace velunder::access_sql
