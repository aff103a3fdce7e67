#pragma once

// One table being filled in a new database: encodes each appended row, stores its long values,
// packs rows into the table's data pages and collects the keys of its indexes. Everything that
// describes the table (definition, usage maps, index trees) is written by finish* at close.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "jet/index/SortKey.h"
#include "jet/page/DataPageBuilder.h"
#include "jet/page/PageSink.h"
#include "jet/sort/IndexKeys.h"
#include "jet/write/LongValueWriter.h"
#include "jet/write/RowEncoder.h"
#include "jet/write/TableDefWriter.h"
#include "jet/write/TableLayout.h"

namespace velunder::jet {

// A real index whose keys are collected while rows are appended and built at close. `name` and
// `logicalType` describe the logical index a system table gives it; a user table's logical
// indexes are added apart (several may share one real index).
struct IndexBuild {
    std::string name;
    RealIndexDef def;
    uint8_t logicalType = kLogicalIndexNormal;
    std::vector<KeyColumn> keyColumns;
    std::unique_ptr<IndexKeys> keys;  // set up by TableAppender::addIndex
    std::vector<uint32_t> pages;      // after build: every page of the tree
    // The entries collected so far (key bytes and row reference each), for the room the tree
    // will take.
    uint64_t entryBytes = 0;
    uint64_t entryCount = 0;
    size_t largestEntry = 0;
};

class TableAppender {
  public:
    // `budget`: the memory the keys of every index of the file share; none keeps them all in
    // memory.
    TableAppender(PageSink& sink, TableLayout layout, uint32_t tdefPage,
                  KeyMemoryBudget* budget = nullptr);

    const TableLayout& layout() const { return layout_; }
    uint32_t tdefPage() const { return tdefPage_; }
    uint32_t rowCount() const { return rowCount_; }
    // Bytes of the index entries collected so far, all indexes together.
    uint64_t indexEntryBytes() const;

    // Rows go to this already allocated page first (the catalogue's reserved pages).
    void useFirstPage(uint32_t page) { firstPage_ = page; }
    // Adds a real index and returns its number; rows appended afterwards get keys in it.
    // `rootPage` 0: allocated at build. Throws JetError once rows are there, as their keys would
    // be missing.
    size_t addIndex(IndexBuild index, uint32_t rootPage = 0);
    const std::vector<IndexBuild>& indexes() const { return indexes_; }
    // The entries of a real index in index order (key bytes, then row); valid until
    // buildIndexes. No rows may be appended afterwards.
    SortedKeys sortedEntries(size_t index);

    // Logical indexes, each naming a real index by number.
    void addLogicalIndex(LogicalIndexDef index) { logical_.push_back(std::move(index)); }
    std::vector<LogicalIndexDef>& logicalIndexes() { return logical_; }
    const std::vector<LogicalIndexDef>& logicalIndexes() const { return logical_; }
    // Forgets the real indexes no logical index uses (made for a relationship that was then
    // not enforced), renumbering the others. Before buildIndexes.
    void dropUnusedIndexes();

    // Appends one row (one value per column). On error nothing of the row is kept; a row whose
    // key a unique index already holds is refused that way.
    void append(std::span<const Value> values);

    // Pages the close of this table will take at most (definition, maps, index pages).
    uint32_t closePagesEstimate() const;

    // Writes the pages still being filled.
    void flush();
    // Builds the index trees (all rows appended).
    void buildIndexes();
    // Drops the collected keys and their scratch files (the file is abandoned).
    void dropKeys() noexcept;
    // Writes the map rows of this table through `placeRow` (which returns where each row went)
    // and then the table definition.
    template <typename PlaceRow>
    void finish(UsageMapWriter& maps, PlaceRow placeRow);

  private:
    struct LongColumn {
        uint16_t column;
        uint16_t varIndex;
        std::unique_ptr<LongValueWriter> writer;
    };

    std::string describeKey(const IndexBuild& ix) const;
    std::pair<bool, bool> gatherKeyValues(const IndexBuild& ix, const PreparedRow& row,
                                          std::span<const Value> values);
    const ConvertedText* convertedText(size_t k, uint16_t col, const PreparedRow& row,
                                       std::span<const Value> values);
    void placeLongValues(PreparedRow& row);
    void flushDataPage();
    void finishDefinition(TableDefinition& def);

    PageSink& sink_;
    const Format& format_;
    KeyMemoryBudget* budget_;
    TableLayout layout_;
    uint32_t tdefPage_;
    RowEncoder encoder_;
    DataPageBuilder page_;
    bool pageOpen_ = false;
    uint32_t firstPage_ = 0;
    std::vector<uint32_t> pages_;
    uint32_t rowCount_ = 0;
    int64_t lastAuto_ = 0;
    uint32_t lastComplexId_ = 0;
    std::vector<LongColumn> longColumns_;
    std::vector<IndexBuild> indexes_;
    std::vector<uint32_t> rootPages_;
    std::vector<LogicalIndexDef> logical_;
    size_t lastPageRoom_ = 0;

    // Scratch reused from row to row.
    PreparedRow prepared_;
    std::vector<uint8_t> rowBytes_;
    std::vector<uint8_t> lvScratch_;
    std::vector<const Value*> keyValues_;    // the columns of the key being made
    std::vector<Value> generatedKeyValues_;  // autonumbers and padded fixed text, by key column
    std::vector<Bytes> keys_;
    std::vector<HashedKey> hashedKeys_;  // over keys_: each hashed once a row, if at all
    std::vector<uint8_t> keyHasNull_;
    ConvertedText converted_;
};

template <typename PlaceRow>
void TableAppender::finish(UsageMapWriter& maps, PlaceRow placeRow) {
    TableDefinition def;
    def.layout = &layout_;
    def.rowCount = rowCount_;
    def.lastAutoNumber = uint32_t(lastAuto_);
    def.lastComplexId = lastComplexId_;
    def.owned = placeRow(maps.mapRow(pages_));
    std::vector<uint32_t> withRoom;
    if (!pages_.empty() && lastPageRoom_ >= 64) {
        withRoom.push_back(pages_.back());
    }
    def.free = placeRow(maps.mapRow(withRoom));
    for (auto& lc : longColumns_) {
        LongValueMapsDef m;
        m.column = lc.column;
        m.owned = placeRow(maps.mapRow(lc.writer->pages()));
        m.free = placeRow(maps.mapRow(lc.writer->pagesWithRoom()));
        def.longValueMaps.push_back(m);
    }
    for (size_t i = 0; i < indexes_.size(); ++i) {
        RealIndexDef ri = indexes_[i].def;
        ri.map = placeRow(maps.mapRow(indexes_[i].pages));
        def.realIndexes.push_back(ri);
    }
    finishDefinition(def);
}

}  // namespace velunder::jet
