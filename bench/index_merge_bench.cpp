// The merge of sorted key runs on disk, alone: RUNS runs (default 8) of PER entries (default
// 1,000,000) of 17-byte keys, scattered (a hashed prefix, as a unique text column gives) or
// ascending (as an autonumber gives), merged into one stream five times; prints the best CPU
// time. The same merge serves the end of an index build, the run merging during it and `check`.
// Usage: index_merge_bench [runs] [per] [ascending]

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/sort/KeyRunFile.h"
#include "jet/sort/SortedKeys.h"

using namespace velunder::jet;

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const size_t per = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    const bool ascending = argc > 3 && std::string(argv[3]) == "ascending";

    std::string dir = (std::filesystem::temp_directory_path() / "velunder-merge.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    {
        KeyRunFile file(std::filesystem::path(dir) / "bench.mdb");
        for (size_t r = 0; r < runs; ++r) {
            std::vector<std::string> keys;
            keys.reserve(per);
            for (size_t i = 0; i < per; ++i) {
                const auto n =
                    static_cast<uint32_t>(ascending ? r * per + i : (r * per + i) * 2654435761u);
                char text[32];
                const int length =
                    std::snprintf(text, sizeof text, "%08x-%08x", n, static_cast<uint32_t>(i));
                keys.emplace_back(text, static_cast<size_t>(length));
            }
            std::sort(keys.begin(), keys.end());
            file.beginRun();
            for (size_t i = 0; i < per; ++i) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(keys[i].data());
                file.append({bytes, keys[i].size()}, static_cast<uint32_t>(i));
            }
            file.endRun();
            file.commitRun();
        }
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            std::vector<KeyRunFile::Cursor> cursors;
            for (size_t r = 0; r < runs; ++r) {
                cursors.emplace_back(file, r);
            }
            KeyMerge merge(std::move(cursors));
            const double start = cpuSeconds();
            size_t n = 0;
            while (merge.next()) {
                ++n;
            }
            best = std::min(best, cpuSeconds() - start);
            if (n != runs * per) {
                std::fprintf(stderr, "merged %zu entries of %zu\n", n, runs * per);
                return 1;
            }
        }
        std::printf("%s keys, %zu runs of %zu: merged in %.3f s CPU (best of 5)\n",
                    ascending ? "ascending" : "scattered", runs, per, best);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
