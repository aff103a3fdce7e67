#pragma once

#include <fmt/core.h>

#include <cstdio>

#include "converter/MessageSink.h"

namespace velunder::cli {

// On the command line the module's messages go to stderr, one per line.
class StderrMessageSink : public MessageSink {
  public:
    void show(const std::string& text) override { fmt::print(stderr, "{}\n", text); }
};

}  // namespace velunder::cli
