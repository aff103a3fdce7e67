#pragma once

#include <string>

namespace velunder::mysql {

class Connection;

// Runs a script of statements ended by ";" on a connection, one statement at a time in script
// order (see splitScript for how the text is cut). The first failing statement throws
// MySqlError; the statements after it do not run and those before it stay done.
class ScriptProcessor {
  public:
    explicit ScriptProcessor(Connection& connection) : connection_(connection) {}

    const std::string& script() const { return script_; }
    void setScript(std::string script) { script_ = std::move(script); }
    static constexpr char delimiter() { return ';'; }

    void execute();

  private:
    Connection& connection_;
    std::string script_;
};

}  // namespace velunder::mysql
