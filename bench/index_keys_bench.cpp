// Index cost without the rest of the writer: for N rows (default 1,000,000) of a table with a
// primary key on a long integer and a unique index on a text column, the time to compute the
// keys, collect them (with the uniqueness check), sort them and build both B-trees, and the
// peak resident memory. Usage: index_keys_bench [rows] [jet3]

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jet/index/IndexPage.h"
#include "jet/index/SortKey.h"
#include "jet/sort/SortKeyBuffer.h"

using namespace velunder::jet;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The machine may be shared: CPU time is the figure that compares.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const bool jet4 = !(argc > 2 && std::string(argv[2]) == "jet3");
    const Format& format = Format::of(jet4 ? JetVersion::Jet4 : JetVersion::Jet3);
    const TextSortOrder order = format.textSortOrder;
    const std::vector<KeyColumn> pk{{ColumnType::Long, true, "Id", {}}};
    const std::vector<KeyColumn> email{{ColumnType::Text, true, "Email", {}}};

    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    SortKeyBuffer pkKeys(true);
    SortKeyBuffer textKeys(true);
    std::vector<Value> v(1);
    Bytes key;
    for (size_t i = 0; i < rows; ++i) {
        // Rows arrive in primary-key order; the text values in scrambled order, mixed case.
        const uint32_t scrambled = static_cast<uint32_t>((i * 2654435761u) % rows);
        const IndexRowRef where{static_cast<uint32_t>(100 + i / 40), static_cast<uint8_t>(i % 40)};
        v[0] = static_cast<int32_t>(i + 1);
        key.clear();
        appendKeyColumn(key, pk[0], v[0], order);
        pkKeys.add(key, where);
        v[0] = "Customer.Name-" + std::to_string(scrambled) + "@Example.com";
        key.clear();
        appendKeyColumn(key, email[0], v[0], order);
        if (!textKeys.add(key, where)) {
            std::fprintf(stderr, "unexpected duplicate at row %zu\n", i);
            return 1;
        }
    }
    const double encodeSeconds = seconds(start);
    const double encodeCpu = cpuSeconds() - cpuStart;
    const size_t bufferBytes = pkKeys.memoryBytes() + textKeys.memoryBytes();

    const auto buildStart = Clock::now();
    const double buildCpuStart = cpuSeconds();
    uint32_t nextPage = 1000000;
    size_t pages = 0;
    size_t depth = 0;
    for (SortKeyBuffer* buf : {&pkKeys, &textKeys}) {
        IndexTreeBuilder builder(
            format, 2, 3, [&] { return nextPage++; },
            [&](uint32_t, std::span<const uint8_t>) { ++pages; });
        buf->feed(builder);
        builder.finish();
        depth = std::max(depth, builder.depth());
    }
    const double buildSeconds = seconds(buildStart);
    const double buildCpu = cpuSeconds() - buildCpuStart;
    const double total = seconds(start);
    const double totalCpu = cpuSeconds() - cpuStart;

    std::printf("%s, %zu rows, 2 indexes (long primary key, unique text)\n",
                jet4 ? "Jet 4" : "Jet 3", rows);
    std::printf("  keys + uniqueness: %.2f s CPU, %.2f s elapsed\n", encodeCpu, encodeSeconds);
    std::printf("  sort + build trees: %.2f s CPU, %.2f s elapsed; %zu pages, depth %zu\n",
                buildCpu, buildSeconds, pages, depth);
    std::printf("  total: %.2f s CPU (%.0f rows/s), %.2f s elapsed (%.0f rows/s)\n", totalCpu,
                rows / totalCpu, total, rows / total);
    std::printf("  entry buffers: %.1f MB, peak resident: %.1f MB\n", bufferBytes / 1048576.0,
                peakKb() / 1024.0);
    return 0;
}
