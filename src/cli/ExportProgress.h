#pragma once

// A one-line progress bar on stderr for the Access-to-MySQL export: table n of m and the rows of
// the current table. Drawn only when stderr is a terminal, and at most a few times a second.

#include <unistd.h>

#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace velunder::cli {

class ExportProgress {
  public:
    ExportProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}

    void begin(int tables) { tables_ = tables; }
    void table(const std::string& name, std::int64_t rows, int number) {
        name_ = name, rows_ = rows, number_ = number, row_ = 0;
        draw(true);
    }
    void row(std::int64_t n) {
        row_ = n;
        draw(n == rows_);
    }
    void end() {
        if (enabled_ && drawn_) {
            fmt::print(stderr, "\n");
        }
        drawn_ = false;
    }
    // Clears the line so a message printed now starts on a line of its own.
    void interrupt() { end(); }

  private:
    void draw(bool force) {
        if (!enabled_) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        constexpr int kWidth = 30;
        int filled = rows_ > 0 ? static_cast<int>(row_ * kWidth / rows_) : kWidth;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '.');
        fmt::print(stderr, "\r\033[K[{}] table {}/{} {}: {}/{} rows", bar, number_, tables_, name_,
                   row_, rows_);
        std::fflush(stderr);
        drawn_ = true;
    }

    bool enabled_;
    bool drawn_ = false;
    int tables_ = 0;
    int number_ = 0;
    std::string name_;
    std::int64_t rows_ = 0;
    std::int64_t row_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace velunder::cli
