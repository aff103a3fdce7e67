#pragma once

#include <string>

namespace velunder {

// Where the converter module shows a message to the user: the window puts it in a modal message
// box, the command line prints it to stderr, tests record it. show() returns when the user has
// seen it.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void show(const std::string& text) = 0;
};

}  // namespace velunder
