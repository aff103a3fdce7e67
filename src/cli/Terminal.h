#pragma once

// Secrets typed on the terminal: the flags that ask for them and the asking itself.

#include <CLI/CLI.hpp>

#include <string>

namespace velunder::cli {

// A flag that asks for a secret on the terminal. It takes no value: "-psecret" is how other
// MySQL clients are used, so a value is refused with `refusal`, which does not repeat it.
CLI::Option* addSecretPromptFlag(CLI::App& command, const std::string& names, bool& ask,
                                 const std::string& description, const std::string& refusal);

// Writes `prompt` to the controlling terminal and reads one line there with echo off. Throws
// velunder::Exception with `noTerminal` when there is no terminal.
std::string askSecret(const std::string& prompt, const std::string& noTerminal);

}  // namespace velunder::cli
