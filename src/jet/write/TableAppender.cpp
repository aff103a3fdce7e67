#include "jet/write/TableAppender.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <future>

#include "jet/format/ByteWriter.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/index/IndexPage.h"

namespace velunder::jet {

TableAppender::TableAppender(PageSink& sink, TableLayout layout, uint32_t tdefPage,
                             KeyMemoryBudget* budget)
    : sink_(sink),
      format_(sink.format()),
      budget_(budget),
      layout_(std::move(layout)),
      tdefPage_(tdefPage),
      encoder_(layout_, format_),
      page_(format_, tdefPage) {
    for (const auto& c : layout_.columns) {
        if (c.longValue) {
            longColumns_.push_back({c.number, c.varIndex, std::make_unique<LongValueWriter>(sink)});
        }
        if (c.design.autoIncrement && c.design.type == ColumnType::Long) {
            lastAuto_ = int64_t(c.design.seed) - 1;
        }
    }
}

size_t TableAppender::addIndex(IndexBuild index, uint32_t rootPage) {
    if (rowCount_ != 0) {
        throw JetError("index '" + index.name + "' of table '" + layout_.name +
                       "' would come after the table's rows");
    }
    index.keys = std::make_unique<IndexKeys>((index.def.flags & kIndexUnique) != 0, budget_);
    if (index.keyColumns.size() != index.def.columns.size()) {
        throw JetError("index '" + index.name + "': its key columns do not match its columns");
    }
    generatedKeyValues_.resize(std::max(generatedKeyValues_.size(), index.def.columns.size()));
    for (uint16_t col : index.def.columns) {
        const ColumnLayout& c = layout_.columns.at(col);
        const bool text = c.design.type == ColumnType::Text || c.design.type == ColumnType::Memo;
        if (text && !c.fixed && !c.design.expression) {
            encoder_.keepKeyText(col);
        }
    }
    indexes_.push_back(std::move(index));
    rootPages_.push_back(rootPage);
    return indexes_.size() - 1;
}

SortedKeys TableAppender::sortedEntries(size_t index) {
    return indexes_.at(index).keys->sorted();
}

void TableAppender::dropKeys() noexcept {
    for (auto& ix : indexes_) {
        ix.keys.reset();
    }
}

void TableAppender::dropUnusedIndexes() {
    std::vector<bool> used(indexes_.size(), false);
    for (const auto& li : logical_) {
        used.at(li.realIndex) = true;
    }
    std::vector<uint32_t> renumbered(indexes_.size(), 0);
    size_t kept = 0;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (!used[i]) {
            continue;
        }
        renumbered[i] = uint32_t(kept);
        if (kept != i) {
            indexes_[kept] = std::move(indexes_[i]);
            rootPages_[kept] = rootPages_[i];
        }
        ++kept;
    }
    indexes_.resize(kept);
    rootPages_.resize(kept);
    for (auto& li : logical_) {
        li.realIndex = renumbered[li.realIndex];
    }
}

// The values of the index's columns in the row being added (keyValues_), for an error message.
std::string TableAppender::describeKey(const IndexBuild& ix) const {
    if (keyValues_.size() == 1) {
        return describeValue(*keyValues_[0]) + " (column '" + ix.keyColumns[0].name + "')";
    }
    std::string out = "(";
    for (size_t k = 0; k < keyValues_.size(); ++k) {
        out += (k ? ", " : "") + ix.keyColumns[k].name + " = " + describeValue(*keyValues_[k]);
    }
    return out + ")";
}

void TableAppender::placeLongValues(PreparedRow& row) {
    if (longColumns_.empty()) {
        return;
    }
    // Short values stay in the row unless the row would grow past its limit; then the longest
    // of them move out first.
    std::vector<uint8_t>& keep = row.lvInline;
    size_t size = encoder_.encodedSize(row);  // with every long value whole in the row
    std::vector<LongColumn*> inlined;
    for (auto& lc : longColumns_) {
        if (!row.present[lc.column]) {
            keep[lc.varIndex] = 1;  // null: nothing to store
            continue;
        }
        size_t n = row.var[lc.varIndex].size();
        bool fits = n <= kInlineLongValueLimit;
        keep[lc.varIndex] = fits ? 1 : 0;
        size = size - n + kLongValueHeaderSize + (fits ? n : 0);
        if (fits) {
            inlined.push_back(&lc);
        }
    }
    std::sort(inlined.begin(), inlined.end(), [&](LongColumn* a, LongColumn* b) {
        return row.var[a->varIndex].size() > row.var[b->varIndex].size();
    });
    for (LongColumn* lc : inlined) {
        if (size <= format_.row.maxSize) {
            break;
        }
        keep[lc->varIndex] = 0;
        size -= row.var[lc->varIndex].size();
    }
    if (size > format_.row.maxSize) {
        throw JetError(fmt::format("a row of table '{}' takes {} bytes; a row can hold at most {}",
                                   layout_.name, size, format_.row.maxSize));
    }
    // Everything the row needs must fit in the file before anything is written.
    uint32_t pagesNeeded = 1;
    for (auto& lc : longColumns_) {
        if (row.present[lc.column] && !keep[lc.varIndex]) {
            pagesNeeded += lc.writer->pagesNeeded(row.var[lc.varIndex].size());
        }
    }
    if (!sink_.canAllocate(pagesNeeded)) {
        throw JetError(fmt::format(
            "a row of table '{}' would make the file pass the {} limit of an {} file; the row "
            "was not added",
            layout_.name, format_.sizeLimitText, format_.productName));
    }
    for (auto& lc : longColumns_) {
        if (!row.present[lc.column]) {
            continue;
        }
        auto& data = row.var[lc.varIndex];
        if (keep[lc.varIndex]) {
            encodeInlineLongValue(data, lvScratch_);
        } else {
            lc.writer->store(data, lvScratch_);
        }
        data.swap(lvScratch_);
    }
}

// Points keyValues_ at the values of the index's columns in this row (generated autonumbers
// included); returns whether all of them, and whether any, are null. Refuses a null where the
// index requires a value.
std::pair<bool, bool> TableAppender::gatherKeyValues(const IndexBuild& ix, const PreparedRow& row,
                                                     std::span<const Value> values) {
    keyValues_.clear();
    bool allNull = true;
    bool anyNull = false;
    for (size_t k = 0; k < ix.def.columns.size(); ++k) {
        const uint16_t col = ix.def.columns[k];
        const ColumnLayout& c = layout_.columns[col];
        // Generated values are not among the caller's: they live in generatedKeyValues_.
        Value& generated = generatedKeyValues_[k];
        if (c.design.autoIncrement && c.design.type == ColumnType::Long && isNull(values[col])) {
            generated = int32_t(row.autoLong);
            keyValues_.push_back(&generated);
        } else if (c.design.autoIncrement && c.design.type == ColumnType::Guid &&
                   isNull(values[col])) {
            // The generated ID, back from its stored (Windows) byte order.
            Guid g;
            for (size_t b = 0; b < 16; ++b) {
                g.bytes[b] = row.fixed[c.fixedOffset + kGuidStoredOrder[b]];
            }
            generated = g;
            keyValues_.push_back(&generated);
        } else if (c.design.fixedLength && std::holds_alternative<std::string>(values[col])) {
            generated = paddedFixedText(std::get<std::string>(values[col]), c, format_);
            keyValues_.push_back(&generated);
        } else {
            keyValues_.push_back(&values[col]);
        }
        const bool null = isNull(*keyValues_.back()) && c.design.type != ColumnType::Boolean;
        if (null && (ix.def.flags & kIndexRequired)) {
            throw JetError("column '" + c.design.name + "' of table '" + layout_.name +
                           "' cannot be NULL: index '" + ix.name + "' requires a value");
        }
        allNull = allNull && null;
        anyNull = anyNull || null;
    }
    return {allNull, anyNull};
}

// The text of the k-th key column as the row encoder converted it, when it did (and the key
// reads the caller's value, not one made for the key).
const ConvertedText* TableAppender::convertedText(size_t k, uint16_t col, const PreparedRow& row,
                                                  std::span<const Value> values) {
    if (!row.keyText[col] || keyValues_[k] != &values[col]) {
        return nullptr;
    }
    converted_.utf16 = format_.has.unicodeText;
    converted_.units = row.keyUnits[col];
    converted_.cp1252 = row.var[layout_.columns[col].varIndex];
    return &converted_;
}

void TableAppender::append(std::span<const Value> values) {
    // Keys that outgrew their memory go to disk before the row, so that a failure there leaves
    // the row out whole.
    if (budget_) {
        budget_->settle();
    }
    encoder_.prepare(values, lastAuto_ + 1, prepared_);
    PreparedRow& row = prepared_;

    // Keys first: a value an index cannot take must stop the row before anything is written.
    // An index that ignores nulls has no entry for a row whose index columns are all null (an
    // empty key marks that); a required index refuses any null.
    std::vector<Bytes>& keys = keys_;
    keys.resize(indexes_.size());
    keyHasNull_.assign(indexes_.size(), 0);
    hashedKeys_.resize(indexes_.size(), HashedKey({}));
    const TextSortOrder order = format_.textSortOrder;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        IndexBuild& ix = indexes_[i];
        const auto [allNull, anyNull] = gatherKeyValues(ix, row, values);
        keys[i].clear();
        hashedKeys_[i] = HashedKey({});
        if (allNull && (ix.def.flags & kIndexIgnoreNulls)) {
            continue;
        }
        for (size_t k = 0; k < keyValues_.size(); ++k) {
            appendKeyColumn(keys[i], ix.keyColumns[k], *keyValues_[k], order,
                            convertedText(k, ix.def.columns[k], row, values));
        }
        keyHasNull_[i] = anyNull ? 1 : 0;
        hashedKeys_[i] = HashedKey(keys[i]);
        ix.keys->prefetch(hashedKeys_[i], anyNull);
    }
    // Encoding a row without long values writes nothing to the file, so it may come before the
    // uniqueness checks, giving the memory those read time to arrive.
    const bool encoded = longColumns_.empty();
    if (encoded) {
        size_t size = encoder_.encodedSize(row);
        if (size > format_.row.maxSize) {
            throw JetError(
                fmt::format("a row of table '{}' takes {} bytes; a row can hold at most {}",
                            layout_.name, size, format_.row.maxSize));
        }
        if ((!pageOpen_ || !page_.fits(size)) && firstPage_ == 0 && !sink_.canAllocate(1)) {
            throw JetError(fmt::format(
                "a row of table '{}' would make the file pass the {} limit of an {} file; the row "
                "was not added",
                layout_.name, format_.sizeLimitText, format_.productName));
        }
        encoder_.encode(row, rowBytes_);
    }
    for (size_t i = 0; i < indexes_.size(); ++i) {
        IndexBuild& ix = indexes_[i];
        // A key with a null in it may repeat, as in Access.
        if (!keys[i].empty() && !ix.keys->accepts(hashedKeys_[i], keyHasNull_[i] != 0)) {
            gatherKeyValues(ix, row, values);
            throw JetError(fmt::format(
                "index '{}' of table '{}' already holds the value {}; the row was not added",
                ix.name, layout_.name, describeKey(ix)));
        }
    }
    if (!encoded) {
        placeLongValues(row);
        encoder_.encode(row, rowBytes_);
    }
    if (rowBytes_.size() > format_.row.maxSize) {
        throw JetError(fmt::format("a row of table '{}' takes {} bytes; a row can hold at most {}",
                                   layout_.name, rowBytes_.size(), format_.row.maxSize));
    }

    if (!pageOpen_ || !page_.fits(rowBytes_.size())) {
        flushDataPage();
        uint32_t p = firstPage_ != 0 ? firstPage_ : sink_.allocate();
        firstPage_ = 0;
        page_.reset(p);
        pageOpen_ = true;
        pages_.push_back(p);
    }
    std::memcpy(page_.add(rowBytes_.size()), rowBytes_.data(), rowBytes_.size());
    uint32_t pointer = (page_.page() << 8) | (page_.rows() - 1);
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (keys[i].empty()) {
            continue;  // ignored null
        }
        IndexBuild& ix = indexes_[i];
        const size_t entry = keys[i].size() + 4;  // key and row reference
        ix.entryBytes += entry;
        ix.entryCount += 1;
        ix.largestEntry = std::max(ix.largestEntry, entry);
        if (!ix.keys->add(hashedKeys_[i], IndexRowRef::fromPointer(pointer), keyHasNull_[i] != 0)) {
            // accepts() said yes a moment ago; a refusal here would be a bug, not bad input.
            throw JetError("index '" + ix.name + "' of table '" + layout_.name +
                           "' refused a key it had accepted");
        }
    }
    ++rowCount_;
    if (row.usedAutoLong) {
        lastAuto_ = std::max(lastAuto_, row.autoLong);
    }
    lastComplexId_ = std::max(lastComplexId_, row.complexId);
}

void TableAppender::flushDataPage() {
    if (pageOpen_) {
        sink_.write(page_.page(), page_.data());
        lastPageRoom_ = page_.room();
        pageOpen_ = false;
    }
}

void TableAppender::flush() {
    flushDataPage();
    for (auto& lc : longColumns_) {
        lc.writer->finish();
    }
}

uint32_t TableAppender::closePagesEstimate() const {
    const uint32_t bitmapPagesPerMap = sink_.maxPages() / format_.usageMap.pagesPerMapPage + 1;
    uint32_t maps = uint32_t(2 + 2 * longColumns_.size() + indexes_.size());
    size_t defBytes = format_.tdef.headerSize + 16;
    for (const auto& c : layout_.columns) {
        defBytes += format_.column.size + 2 + 2 * c.design.name.size() + 10;
    }
    uint32_t pages =
        maps * bitmapPagesPerMap +
        tableDefinitionExtraPages(defBytes + (indexes_.size() + logical_.size()) * 250, format_) +
        1;
    for (const auto& ix : indexes_) {
        pages += indexTreePagesBound(ix.entryBytes, ix.entryCount, ix.largestEntry,
                                     format_.indexEntryCapacity()) +
                 4;
    }
    return pages;
}

uint64_t TableAppender::indexEntryBytes() const {
    uint64_t bytes = 0;
    for (const auto& ix : indexes_) {
        bytes += ix.entryBytes;
    }
    return bytes;
}

void TableAppender::buildIndexes() {
    const Format& layout = format_;
    for (auto& ix : indexes_) {
        ix.keys->waitForRun();
    }
    // Sorting touches only an index's own keys: the next index sorts on another thread while
    // this one's tree is written.
    if (!indexes_.empty()) {
        indexes_[0].keys->sortMemory();
    }
    for (size_t i = 0; i < indexes_.size(); ++i) {
        IndexBuild& ix = indexes_[i];
        std::future<void> nextSorted;
        if (i + 1 < indexes_.size()) {
            nextSorted = std::async(std::launch::async,
                                    [&next = *indexes_[i + 1].keys] { next.sortMemory(); });
        }
        uint32_t root = rootPages_[i] != 0 ? rootPages_[i] : sink_.allocate();
        ix.def.rootPage = root;
        ix.pages = {root};
        IndexTreeBuilder builder(
            layout, tdefPage_, root,
            [&]() {
                uint32_t p = sink_.allocate();
                ix.pages.push_back(p);
                return p;
            },
            [&](uint32_t page, std::span<const uint8_t> image) {
                sink_.write(page, image.data());
            });
        // The table definition keeps the number of distinct keys. Keys held in memory stay
        // where they are; those read from disk move on, so the last one is copied.
        const bool fromDisk = ix.keys->runCount() > 0;
        uint32_t distinct = 0;
        Bytes previousCopy;
        std::span<const uint8_t> previous;
        SortedKeys entries = ix.keys->sorted();
        while (entries.next()) {
            const auto key = entries.key();
            if (distinct == 0 || !std::ranges::equal(key, previous)) {
                ++distinct;
                if (fromDisk) {
                    previousCopy.assign(key.begin(), key.end());
                    previous = previousCopy;
                } else {
                    previous = key;
                }
            }
            builder.add(key, entries.row());
        }
        builder.finish();
        ix.def.uniqueKeys = distinct;
        std::sort(ix.pages.begin(), ix.pages.end());
        ix.keys.reset();
        if (nextSorted.valid()) {
            nextSorted.get();
        }
    }
}

void TableAppender::finishDefinition(TableDefinition& def) {
    def.logicalIndexes = logical_;
    writeTableDefinition(encodeTableDefinition(def, format_), tdefPage_, sink_);
}

}  // namespace velunder::jet
