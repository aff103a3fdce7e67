// Writing speed of the Jet engine: one million rows (or argv[2]) of a mixed ten-column table
// (integers, text, a memo, decimal, double, date/time) into a new Access 2000 file (argv[3] "97"
// for Access 97, which has no decimal: a currency column stands in), then reading the file back
// with our reader. Prints rows per second, peak resident memory, file size and the ratio of
// writing to reading time.
//   jet_write_bench [FILE] [ROWS] [2000|97]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

ColumnDesign column(const char* name, ColumnType type, uint16_t length = 0) {
    ColumnDesign c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path file = argc > 1 ? argv[1] : "jet_write_bench.mdb";
    long rows = argc > 2 ? std::stol(argv[2]) : 1000000;
    bool jet4 = !(argc > 3 && std::string(argv[3]) == "97");

    TableDesign t;
    t.name = "Bench";
    t.columns = {column("Id", ColumnType::Long),       column("Qty", ColumnType::Integer),
                 column("Code", ColumnType::Text, 20), column("Title", ColumnType::Text, 100),
                 column("Note", ColumnType::Memo),     column("Amount", ColumnType::Numeric),
                 column("Ratio", ColumnType::Double),  column("At", ColumnType::DateTime),
                 column("Big", ColumnType::Long),      column("Name", ColumnType::Text, 50)};
    t.columns[0].autoIncrement = true;
    t.columns[5].precision = 18;
    t.columns[5].scale = 2;
    if (!jet4) {
        t.columns[5] = column("Amount", ColumnType::Currency);
    }

    auto start = std::chrono::steady_clock::now();
    {
        DatabaseWriter w(file, jet4 ? JetVersion::Jet4 : JetVersion::Jet3);
        size_t h = w.createTable(t);
        std::vector<Value> row(10);
        for (long i = 0; i < rows; ++i) {
            row[0] = Null{};
            row[1] = int16_t(i % 30000);
            row[2] = "C" + std::to_string(i);
            row[3] = "Title of the row number " + std::to_string(i);
            // Every 50th memo is long enough to leave the row.
            row[4] = i % 50 == 0 ? std::string(300, 'm') : "a short memo " + std::to_string(i);
            if (jet4) {
                StoredDecimal d;
                d.magnitude[0] = uint32_t(i * 7);
                d.scale = 2;
                row[5] = d;
            } else {
                row[5] = Currency{i * 700};
            }
            row[6] = double(i) * 0.5;
            row[7] = DateTime{40000.0 + double(i) / 1000.0};
            row[8] = int32_t(i * 3);
            row[9] = "name" + std::to_string(i % 1000);
            w.appendRow(h, row);
        }
        w.close();
    }
    double writeSeconds = seconds(start);
    long writeRss = peakRssKb();

    start = std::chrono::steady_clock::now();
    long readRows = 0;
    {
        Database db = Database::open(file.string());
        RowCursor cursor = db.rows("Bench");
        std::vector<Value> row;
        while (cursor.next(row)) {
            ++readRows;
        }
    }
    double readSeconds = seconds(start);

    std::printf("format            %s\n", jet4 ? "Access 2000 (Jet 4)" : "Access 97 (Jet 3)");
    std::printf("rows written      %ld\n", rows);
    std::printf("write time        %.3f s\n", writeSeconds);
    std::printf("write speed       %.0f rows/s\n", double(rows) / writeSeconds);
    std::printf("peak RSS (write)  %.1f MB\n", double(writeRss) / 1024.0);
    std::printf("file size         %.1f MB\n",
                double(std::filesystem::file_size(file)) / 1048576.0);
    std::printf("rows read back    %ld in %.3f s (%.0f rows/s)\n", readRows, readSeconds,
                double(readRows) / readSeconds);
    std::printf("write/read time   %.2f\n", writeSeconds / readSeconds);
    return readRows == rows ? 0 : 1;
}
