#pragma once

// A Bloom filter over key hashes, one cache line per key: says for certain that a key was never
// put in, or that it may have been. It stands in front of the exact search of the keys an index
// build has moved to disk, so that almost every new key is known new without reading them.

#include <cstddef>
#include <cstdint>

#include "jet/sort/LargeArray.h"

namespace velunder::jet {

class KeyFilter {
  public:
    KeyFilter() = default;
    // A filter of `bytes` bytes (whole 64-byte blocks, at least one); 16 bits a key suit it.
    explicit KeyFilter(size_t bytes);

    // insert() may run on one thread while mayContain() runs on others (never two inserts).
    void insert(uint64_t hash);
    bool mayContain(uint64_t hash) const;
    void prefetch(uint64_t hash) const;

    bool empty() const { return blocks_.empty(); }
    // The filter's own bytes (the mapping beneath may be larger, untouched).
    size_t memoryBytes() const { return blocks_.size() * sizeof(Block); }

  private:
    struct alignas(64) Block {
        uint64_t words[8];
    };
    size_t blockOf(uint64_t hash) const;
    static void masksOf(uint64_t hash, uint64_t (&masks)[8]);

    LargeArray<Block> blocks_;
};

}  // namespace velunder::jet
