// Long values at scale: ten thousand OLE values from 1 byte to 1 MB (sizes spread evenly on a
// logarithmic scale, about 750 MB in all) into a new Access 2000 file, then every value read back
// with our reader and compared byte for byte. Prints speeds and peak resident memory.
//   jet_write_ole_bench [FILE] [VALUES]

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;

namespace {

// The bytes depend on i and count alone, so the reading pass can rebuild each value instead of
// keeping it. The size is 1048576 to the power i / (count - 1): three values get 1, 1024 and
// 1048576 bytes. A lone value gets exponent 0, which avoids dividing by zero.
Bytes valueOf(long i, long count) {
    double exponent = count > 1 ? double(i) / double(count - 1) : 0.0;
    auto size = size_t(std::llround(std::pow(1048576.0, exponent)));
    Bytes b(size);
    // The + 1 gives i = 0 a nonzero seed, since a zero state would stay zero through the shifts.
    // From seed 1 the first step yields 270369, whose low byte, 0x21, is the whole of value 0.
    uint32_t x = uint32_t(i) * 2654435761u + 1;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = uint8_t(x);
    }
    return b;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path file = argc > 1 ? argv[1] : "jet_write_ole_bench.mdb";
    long count = argc > 2 ? std::stol(argv[2]) : 10000;
    TableDesign t;
    t.name = "Blobs";
    ColumnDesign n;
    n.name = "N";
    n.type = ColumnType::Long;
    ColumnDesign blob;
    blob.name = "Blob";
    blob.type = ColumnType::Ole;
    t.columns = {n, blob};

    auto start = std::chrono::steady_clock::now();
    uint64_t bytes = 0;
    {
        DatabaseWriter w(file, JetVersion::Jet4);
        size_t h = w.createTable(t);
        for (long i = 0; i < count; ++i) {
            Bytes b = valueOf(i, count);
            bytes += b.size();
            w.appendRow(h, std::vector<Value>{int32_t(i), std::move(b)});
        }
        w.close();
    }
    double writeSeconds = seconds(start);
    // ru_maxrss is the high-water mark of the whole process, so it is read before the reading pass
    // can raise it.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    long writeRss = u.ru_maxrss;

    start = std::chrono::steady_clock::now();
    long bad = 0;
    long seen = 0;
    {
        Database db = Database::open(file.string());
        RowCursor c = db.rows("Blobs");
        std::vector<Value> row;
        while (c.next(row)) {
            // The stored number, not the position, picks the expected value, so the rows may come
            // back in any order.
            long i = std::get<int32_t>(row[0]);
            if (std::get<Bytes>(row[1]) != valueOf(i, count)) {
                ++bad;
            }
            ++seen;
        }
    }
    // This time includes regenerating every expected value, not reading alone.
    double readSeconds = seconds(start);
    std::printf("values            %ld, %.1f MB\n", count, double(bytes) / 1048576.0);
    std::printf("write             %.2f s, %.1f MB/s\n", writeSeconds,
                double(bytes) / 1048576.0 / writeSeconds);
    std::printf("peak RSS (write)  %.1f MB\n", double(writeRss) / 1024.0);
    std::printf("file size         %.1f MB\n",
                double(std::filesystem::file_size(file)) / 1048576.0);
    std::printf("read and compare  %.2f s, %ld values, %ld different\n", readSeconds, seen, bad);
    // Missing rows never reach the comparison, so the count is tested as well.
    return bad == 0 && seen == count ? 0 : 1;
}
