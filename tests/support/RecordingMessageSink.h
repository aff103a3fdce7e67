#pragma once

#include <string>
#include <vector>

#include "session/MessageSink.h"

namespace velunder::test {

// Keeps every message the module shows, in order, for the test to look at.
class RecordingMessageSink : public MessageSink {
  public:
    void show(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

}  // namespace velunder::test
