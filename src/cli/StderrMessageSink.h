#pragma once

#include <fmt/core.h>

#include <cstdio>
#include <functional>

#include "session/MessageSink.h"

namespace velunder::cli {

// On the command line the module's messages go to stderr, one per line. Every message the module
// shows reports a failure, so the count decides the exit status.
class StderrMessageSink : public MessageSink {
  public:
    void show(const std::string& text) override {
        if (beforeShow)
            beforeShow();
        fmt::print(stderr, "{}\n", text);
        ++count_;
    }
    int count() const { return count_; }
    // Called before a message is printed (the progress bar clears its line).
    std::function<void()> beforeShow;

  private:
    int count_ = 0;
};

}  // namespace velunder::cli
