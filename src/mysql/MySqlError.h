#pragma once

#include <string>

#include "common/Exception.h"

namespace velunder::mysql {

// An error reported by the server or the client library; the message is the server's own text.
class MySqlError : public Exception {
  public:
    explicit MySqlError(const std::string& message, unsigned errorNumber = 0)
        : Exception(message), errorNumber_(errorNumber) {}
    const char* className() const noexcept override { return "EMySqlError"; }
    // The server's error number (1045 for a refused login), 0 for errors of this layer itself.
    unsigned errorNumber() const noexcept { return errorNumber_; }

    // True when the connection itself failed (lost, closed or killed by the server), as opposed
    // to a statement the server refused.
    bool connectionLost() const noexcept {
        return errorNumber_ == 2006 || errorNumber_ == 2013 || errorNumber_ == 2055 ||
               errorNumber_ == 1927 || errorNumber_ == 1053;
    }

  private:
    unsigned errorNumber_;
};

}  // namespace velunder::mysql
