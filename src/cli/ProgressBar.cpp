/*
 * Turns the module's conversion events into a status line on stderr that is rewritten in place.
 * The constructor installs handlers that store the latest database, table and row figures and call
 * draw(), which composes the line from those fields. clear() wipes the line, and the sink calls it
 * before printing so that a message does not land on top of the bar.
 */
#include "cli/ProgressBar.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cstdio>

#include "cli/StderrMessageSink.h"
#include "module/DataAcSqlAbstract.h"

namespace velunder::cli {

ProgressBar::ProgressBar(TDataModAcSqlAbstract& module, StderrMessageSink& sink)
    : enabled_(isatty(STDERR_FILENO) == 1) {
    if (!enabled_) {
        return;
    }
    // The handlers keep a plain pointer to this object, so it must stay alive and in place while
    // the sink or the module can call them.
    sink.beforeShow = [this] { clear(); };
    module.OnConvertBegin = [this](TDataModAbstract*, const std::string& db, int tables) {
        database_ = db;
        tableCount_ = tables;
        tableNumber_ = 0;
        table_.clear();
        rows_ = rowTotal_ = 0;
        draw(true);
    };
    module.OnTableBegin = [this](TDataModAbstract*, const std::string& table, std::int64_t rows,
                                 int number) {
        table_ = table;
        rowTotal_ = rows;
        rows_ = 0;
        tableNumber_ = number;
        tableStart_ = std::chrono::steady_clock::now();
        draw(true);
    };
    module.OnRowCopied = [this](TDataModAbstract*, std::int64_t row) {
        rows_ = row;
        draw(false);
    };
    module.OnConvertEnd = [this](TDataModAbstract*) {
        draw(true);
        clear();
    };
}

ProgressBar::~ProgressBar() {
    clear();
}

void ProgressBar::clear() {
    if (drawn_) {
        fmt::print(stderr, "\r\033[K");
        std::fflush(stderr);
        drawn_ = false;
    }
}

void ProgressBar::draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // Forced calls, from the begin and end events, skip this limit, so even a very short table
    // gets its line.
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    const double seconds = std::chrono::duration<double>(now - tableStart_).count();
    const double rate = seconds > 0 ? static_cast<double>(rows_) / seconds : 0.0;
    const int width = 24;
    // Multiplying before dividing keeps the fraction in integers: 50 of 200 rows gives 24 * 50 /
    // 200 = 6 marks. A total of 0 gives an empty bar instead of a division by zero.
    const int filled = rowTotal_ > 0 ? static_cast<int>(width * rows_ / rowTotal_) : 0;
    fmt::print(stderr, "\r\033[K{}: table {}/{} {} [{}{}] {}/{} rows, {:.0f} rows/s", database_,
               tableNumber_, tableCount_, table_, std::string(static_cast<size_t>(filled), '#'),
               std::string(static_cast<size_t>(width - filled), '.'), rows_, rowTotal_, rate);
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace velunder::cli
