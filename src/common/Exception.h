#pragma once

#include <stdexcept>
#include <string>

namespace velunder {

// Root of the program's errors. className() is the text that messages show before "--".
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* className() const noexcept { return "Exception"; }
    std::string message() const { return what(); }
};

// A text that should be a number is not one.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EConvertError"; }
};

// "class name--message", the form in which caught errors are shown.
inline std::string errorText(const std::exception& e) {
    if (auto* v = dynamic_cast<const Exception*>(&e)) {
        return std::string(v->className()) + "--" + v->message();
    }
    return std::string("Exception--") + e.what();
}

}  // namespace velunder
