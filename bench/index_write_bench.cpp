// What indexes cost the writer: N rows (default 1,000,000) written into a new Access file twice
// in the same run, once into a table without indexes and once into the same table with a primary
// key on a long integer and a unique index on a text column. Each variant runs in a child process
// of its own, so the peak resident memory printed is that variant's alone.
//   index_write_bench [ROWS] [2000|97] [DIR]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;

namespace {

ColumnDesign column(const char* name, ColumnType type, uint16_t length = 0) {
    ColumnDesign c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

TableDesign benchTable(bool withIndexes) {
    TableDesign t;
    t.name = "Customers";
    t.columns = {column("Id", ColumnType::Long),        column("Email", ColumnType::Text, 80),
                 column("Name", ColumnType::Text, 60),  column("Visits", ColumnType::Integer),
                 column("Balance", ColumnType::Double), column("Since", ColumnType::DateTime)};
    t.columns[0].required = true;
    t.columns[1].required = true;
    if (withIndexes) {
        IndexDesign pk;
        pk.name = "PrimaryKey";
        pk.columns = {{"Id", true}};
        pk.primaryKey = true;
        pk.unique = true;
        pk.required = true;
        IndexDesign email;
        email.name = "Email";
        email.columns = {{"Email", true}};
        email.unique = true;
        t.indexes = {pk, email};
    }
    return t;
}

// Writes the table; exits with 0 when the file closed without error.
int writeFile(const std::filesystem::path& file, long rows, bool jet4, bool withIndexes) {
    try {
        {
            DatabaseWriter w(file, jet4 ? JetVersion::Jet4 : JetVersion::Jet3);
            const size_t h = w.createTable(benchTable(withIndexes));
            std::vector<Value> row(6);
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < rows; ++i) {
                // Ids arrive in order (as a server's primary key does); the e-mail addresses,
                // in mixed case, do not.
                const unsigned long scrambled = (static_cast<unsigned long>(i) * 2654435761ul) %
                                                static_cast<unsigned long>(rows);
                row[0] = static_cast<int32_t>(i + 1);
                row[1] = "User." + std::to_string(scrambled) + "@Example.org";
                row[2] = "Kunde Müller " + std::to_string(i % 5000);
                row[3] = static_cast<int16_t>(i % 1000);
                row[4] = static_cast<double>(i) * 0.25;
                row[5] = DateTime{40000.0 + static_cast<double>(i) / 1440.0};
                w.appendRow(h, row);
            }
            const auto appended = std::chrono::steady_clock::now();
            w.close();
            // Closing sorts the index entries and writes the trees: its share is worth seeing.
            std::printf(
                "  %s: appending %.2f s, closing %.2f s\n",
                withIndexes ? "with PK + unique" : "without indexes",
                std::chrono::duration<double>(appended - start).count(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - appended).count());
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
};

// Every row must come back; counted outside the timed child.
void checkRowCount(const std::filesystem::path& file, long rows) {
    Database db = Database::open(file.string());
    RowCursor cursor = db.rows("Customers");
    std::vector<Value> back;
    long count = 0;
    while (cursor.next(back)) {
        ++count;
    }
    if (count != rows) {
        std::fprintf(stderr, "%s holds %ld rows, not %ld\n", file.c_str(), count, rows);
        std::exit(1);
    }
}

Figures runChild(const std::filesystem::path& file, long rows, bool jet4, bool withIndexes) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(writeFile(file, rows, jet4, withIndexes));
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Figures f;
    f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    f.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s run failed\n", withIndexes ? "indexed" : "plain");
        std::exit(1);
    }
    checkRowCount(file, rows);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::stol(argv[1]) : 1000000;
    const bool jet4 = !(argc > 2 && std::string(argv[2]) == "97");
    const std::filesystem::path dir = argc > 3 ? argv[3] : std::filesystem::temp_directory_path();
    const auto plainFile = dir / "index_write_bench_plain.mdb";
    const auto indexedFile = dir / "index_write_bench_indexed.mdb";

    const Figures plain = runChild(plainFile, rows, jet4, false);
    const Figures indexed = runChild(indexedFile, rows, jet4, true);

    std::printf("format             %s, %ld rows\n", jet4 ? "Access 2000 (Jet 4)" : "Access 97",
                rows);
    for (const auto& [label, f, file] : {std::tuple{"without indexes", plain, plainFile},
                                         std::tuple{"with PK + unique", indexed, indexedFile}}) {
        std::printf("%-18s %.2f s wall, %.2f s CPU, %.0f rows/s, peak RSS %.1f MB, file %.1f MB\n",
                    label, f.wallSeconds, f.cpuSeconds, static_cast<double>(rows) / f.wallSeconds,
                    static_cast<double>(f.peakKb) / 1024.0,
                    static_cast<double>(std::filesystem::file_size(file)) / 1048576.0);
    }
    std::printf("indexes cost       %.2fx wall, %.2fx CPU\n",
                indexed.wallSeconds / plain.wallSeconds, indexed.cpuSeconds / plain.cpuSeconds);
    std::filesystem::remove(plainFile);
    std::printf("indexed file kept  %s (check it with velunder-cli check)\n", indexedFile.c_str());
    return 0;
}
