#pragma once

// A one-line progress display on stderr, fed by the converter module's events: database, table i
// of n, rows copied of the table's rows, rows per second. Drawn only when stderr is a terminal,
// and at most ten times a second.

#include <chrono>
#include <cstdint>
#include <string>

namespace velunder {
class TDataModAcSqlAbstract;
}

namespace velunder::cli {

class StderrMessageSink;

class ProgressBar {
  public:
    // Hooks the bar onto the module's conversion events and clears its line before messages.
    ProgressBar(TDataModAcSqlAbstract& module, StderrMessageSink& sink);
    ~ProgressBar();
    void clear();

  private:
    void draw(bool force);

    bool enabled_;
    bool drawn_ = false;
    std::string database_;
    std::string table_;
    int tableNumber_ = 0;
    int tableCount_ = 0;
    std::int64_t rows_ = 0;
    std::int64_t rowTotal_ = 0;
    std::chrono::steady_clock::time_point tableStart_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace velunder::cli
