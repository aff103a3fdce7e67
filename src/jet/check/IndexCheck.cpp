#include "jet/check/IndexCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "jet/format/ByteOrder.h"
#include "jet/format/JetError.h"
#include "jet/sort/SortedKeys.h"

namespace velunder::jet {
namespace {

constexpr size_t kMaxProblemsPerIndex = 10;
constexpr int kMaxDepth = 16;
constexpr unsigned kGeneralSortOrder = 1033;

std::string hexOf(std::span<const uint8_t> b) {
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        s += fmt::format("{}{:02X}", i ? " " : "", b[i]);
    }
    return s;
}

std::string rowName(IndexRowRef r) {
    return fmt::format("page {} row {}", r.page, r.row);
}

bool isText(ColumnType t) {
    return t == ColumnType::Text || t == ColumnType::Memo;
}

// The computed keys and the entries read, each in the order its comparison needs, go through
// IndexKeys, which keeps them within the budget. An entry's row pointer, big-endian, in front
// of its key sorts entries by row.
void putRowPrefix(Bytes& out, IndexRowRef r) {
    appendBe(out, r.pointer(), 4);
}

constexpr size_t kRowPrefix = 4;
// After the row prefix of a computed key: whether the key follows or could not be computed.
constexpr uint8_t kKeyed = 0;
constexpr uint8_t kUnkeyed = 1;

}  // namespace

struct TableIndexChecker::IndexState {
    const RealIndex* real = nullptr;
    std::string name;  // the logical index names that use it
    std::vector<KeyColumn> columns;
    std::vector<int> positions;  // of the index columns in the row
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
    bool primary = false;
    bool keysComputable = true;
    // Every row the index should hold, by row: the row prefix, then kKeyed and the computed key,
    // or kUnkeyed alone for a row whose key could not be computed.
    std::unique_ptr<IndexKeys> expectedByRow;
    // Unique indexes: the computed keys in key order, each followed by 1 when it holds a null.
    std::unique_ptr<IndexKeys> expectedByKey;
    uint64_t unkeyedRows = 0;
    std::vector<std::string> problems;
    size_t suppressed = 0;
    std::string unkeyedReason;

    void problem(std::string text) {
        if (problems.size() < kMaxProblemsPerIndex) {
            problems.push_back(std::move(text));
        } else {
            ++suppressed;
        }
    }
};

TableIndexChecker::TableIndexChecker(const PageFile& file, const TableDef& table,
                                     const Header& header, KeyMemoryBudget* budget)
    : TableIndexChecker(file, table, header, std::optional<TextSortOrder>(), budget) {}

TableIndexChecker::TableIndexChecker(const PageFile& file, const TableDef& table,
                                     const Header& header, TextSortOrder textOrder,
                                     KeyMemoryBudget* budget)
    : TableIndexChecker(file, table, header, std::optional<TextSortOrder>(textOrder), budget) {}

TableIndexChecker::TableIndexChecker(const PageFile& file, const TableDef& table,
                                     const Header& header, std::optional<TextSortOrder> forced,
                                     KeyMemoryBudget* budget)
    : file_(file),
      table_(table),
      format_(header.format()),
      order_(forced.value_or(header.format().textSortOrder)),
      budget_(budget) {
    const bool orderGiven = forced.has_value();
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const uint16_t n = table.columns[i].number;
        if (columnPos_.size() <= n) {
            columnPos_.resize(n + 1, -1);
        }
        columnPos_[n] = static_cast<int>(i);
    }
    for (size_t r = 0; r < table.realIndexes.size(); ++r) {
        auto st = std::make_unique<IndexState>();
        const RealIndex& real = table.realIndexes[r];
        st->real = &real;
        for (const auto& def : table.indexes) {
            if (def.realIndex == r) {
                st->name += (st->name.empty() ? "" : ", ") + def.name;
                st->primary = st->primary || def.primaryKey();
            }
        }
        if (st->name.empty()) {
            st->name = fmt::format("#{}", r);
        }
        st->unique = (real.flags & kIndexUnique) != 0;
        st->expectedByRow = std::make_unique<IndexKeys>(false, budget_);
        if (st->unique) {
            st->expectedByKey = std::make_unique<IndexKeys>(false, budget_);
        }
        st->ignoreNulls = (real.flags & kIndexIgnoreNulls) != 0;
        st->required = (real.flags & kIndexRequired) != 0;
        for (const auto& ic : real.columns) {
            const ColumnDef* col = table.columnByNumber(ic.columnNumber);
            const int pos = ic.columnNumber < columnPos_.size() ? columnPos_[ic.columnNumber] : -1;
            if (col == nullptr || pos < 0) {
                st->problem(fmt::format("refers to column number {}, which the table lacks",
                                        ic.columnNumber));
                st->keysComputable = false;
                continue;
            }
            if (!col->knownType() || !isIndexableType(col->type)) {
                st->keysComputable = false;
                st->unkeyedReason =
                    fmt::format("column \"{}\" has a type we cannot key", col->name);
            } else if (isText(col->type)) {
                // Where text columns carry their own sort order, it sits where numbers keep
                // precision and scale; otherwise the header's holds for the whole file.
                const unsigned sortOrder = format_.has.columnSortOrder
                                               ? unsigned{col->precision} | unsigned{col->scale}
                                                                                << 8
                                               : header.sortOrder;
                if (sortOrder != kGeneralSortOrder && sortOrder != 0) {
                    st->keysComputable = false;
                    st->unkeyedReason = fmt::format("column \"{}\" uses sort order {}, not General",
                                                    col->name, sortOrder);
                } else if (!format_.has.unicodeText && header.codePage != 1252) {
                    st->keysComputable = false;
                    st->unkeyedReason = fmt::format(
                        "text keys of code page {} are not computed (only 1252)", header.codePage);
                }
            }
            KeyColumn key{col->type, ic.ascending, col->name, std::nullopt};
            if (isText(col->type) && format_.column.sortVersionAt != 0 && !orderGiven) {
                key.textOrder = col->textOrder;  // General legacy or Access 2010's, per column
            }
            st->columns.push_back(std::move(key));
            st->positions.push_back(pos);
        }
        indexes_.push_back(std::move(st));
    }
}

TableIndexChecker::~TableIndexChecker() = default;

void TableIndexChecker::addRow(IndexRowRef where, std::span<const Value> values) {
    // Keys past the budget go to disk between rows.
    if (budget_) {
        budget_->settle();
    }
    for (auto& stp : indexes_) {
        IndexState& st = *stp;
        keyValues_.clear();
        bool allNull = true;
        bool anyNull = false;
        for (size_t i = 0; i < st.positions.size(); ++i) {
            const auto pos = static_cast<size_t>(st.positions[i]);
            const Value& v = pos < values.size() ? values[pos] : Value{Null{}};
            // Yes/no columns are never null: the null-mask bit is their value.
            const bool null = isNull(v) && st.columns[i].type != ColumnType::Boolean;
            allNull = allNull && null;
            anyNull = anyNull || null;
            keyValues_.push_back(v);
        }
        if (st.positions.empty()) {
            continue;
        }
        if (allNull && st.ignoreNulls) {
            continue;
        }
        if (anyNull && (st.required || st.primary)) {
            st.problem(fmt::format("{} has a null in a column of this {} index", rowName(where),
                                   st.primary ? "primary key" : "required"));
        }
        key_.clear();
        putRowPrefix(key_, where);
        key_.push_back(kKeyed);
        bool keyed = st.keysComputable;
        if (keyed) {
            try {
                for (size_t i = 0; i < st.columns.size(); ++i) {
                    appendKeyColumn(key_, st.columns[i], keyValues_[i], order_);
                }
            } catch (const JetError& e) {
                keyed = false;
                if (st.unkeyedReason.empty()) {
                    st.unkeyedReason = fmt::format("{}: {}", rowName(where), e.message());
                }
            }
        }
        if (!keyed) {
            key_.resize(kRowPrefix);
            key_.push_back(kUnkeyed);
            ++st.unkeyedRows;
        }
        st.expectedByRow->add(key_, where, false);
        if (keyed && st.expectedByKey) {
            scratch_.assign(key_.begin() + kRowPrefix + 1, key_.end());
            scratch_.push_back(anyNull ? 1 : 0);
            st.expectedByKey->add(scratch_, where, false);
        }
    }
}

namespace {

// Walks an index tree from its root, handing each leaf page to `leaf` in tree order. Stops at the
// first structural fault, which `error` then names.
struct TreeWalk {
    const PageFile& file;
    const Format& layout;
    uint32_t tdefPage;
    std::function<void(uint32_t pageNo, IndexPage& page)> leaf;
    std::vector<bool> visited;  // by page number
    Bytes buffer;
    std::string error;

    bool fail(std::string text) {
        if (error.empty()) {
            error = std::move(text);
        }
        return false;
    }

    // Visits the subtree at `pageNo`; sets `last` to its last entry.
    bool visit(uint32_t pageNo, int depth, IndexEntry& last) {
        if (depth > kMaxDepth) {
            return fail(fmt::format("tree deeper than {} levels at page {}", kMaxDepth, pageNo));
        }
        if (pageNo == 0 || pageNo >= file.pageCount()) {
            return fail(fmt::format("refers to page {}, outside the file", pageNo));
        }
        if (visited[pageNo]) {
            return fail(fmt::format("page {} is reached twice", pageNo));
        }
        visited[pageNo] = true;
        IndexPage page;
        try {
            file.readPage(pageNo, buffer);
            page = parseIndexPage(buffer, layout, pageNo);
        } catch (const JetError& e) {
            return fail(e.message());
        }
        if (page.tdefPage != tdefPage) {
            return fail(fmt::format("index page {} belongs to table definition {}, not {}", pageNo,
                                    page.tdefPage, tdefPage));
        }
        if (page.leaf) {
            if (page.tailPage != 0) {
                return fail(fmt::format("leaf page {} has a tail page", pageNo));
            }
            if (!page.entries.empty()) {
                last = page.entries.back();
            } else if (depth > 0) {
                return fail(fmt::format("leaf page {} below the root is empty", pageNo));
            }
            leaf(pageNo, page);
            return true;
        }
        if (page.entries.empty()) {
            return fail(fmt::format("node page {} has no entries", pageNo));
        }
        for (const IndexEntry& e : page.entries) {
            IndexEntry childLast;
            if (!visit(e.child, depth + 1, childLast)) {
                return false;
            }
            if (childLast.key != e.key || childLast.row != e.row) {
                return fail(fmt::format(
                    "node page {}: the entry for child {} is not that child's last entry", pageNo,
                    e.child));
            }
        }
        if (page.tailPage != 0) {
            if (!visit(page.tailPage, depth + 1, last)) {
                return false;
            }
        } else {
            last = page.entries.back();
        }
        return true;
    }
};

// The leaves in tree order must be linked both ways, the ends open. Each leaf is judged once its
// successor is known; the first wrong link is reported.
class LeafChain {
  public:
    // Returns the problem with the leaf before `pageNo`, if any.
    std::optional<std::string> add(uint32_t pageNo, const IndexPage& page) {
        std::optional<std::string> p = judgeLast(pageNo);
        before_ = last_;
        last_ = Leaf{pageNo, page.prevPage, page.nextPage};
        ++count_;
        return p;
    }
    std::optional<std::string> finish() { return judgeLast(0); }

  private:
    struct Leaf {
        uint32_t page = 0, prev = 0, next = 0;
    };
    std::optional<std::string> judgeLast(uint32_t following) {
        if (count_ == 0 || reported_ || (count_ == 1 && following == 0)) {
            return std::nullopt;  // a lone leaf links nowhere that matters
        }
        const uint32_t wantPrev = count_ == 1 ? 0 : before_.page;
        if (last_.prev == wantPrev && last_.next == following) {
            return std::nullopt;
        }
        reported_ = true;
        return fmt::format("leaf page {} links to {} / {}, expected {} / {} (tree order)",
                           last_.page, last_.prev, last_.next, wantPrev, following);
    }

    Leaf before_, last_;
    size_t count_ = 0;
    bool reported_ = false;
};

// A sorted stream of entries by row, positioned on its current entry.
struct ByRow {
    explicit ByRow(IndexKeys& keys) : entries(keys.sorted()) { advance(); }
    bool advance() {
        more = entries.next();
        return more;
    }
    IndexRowRef row() const { return entries.row(); }
    std::span<const uint8_t> rest() const { return entries.key().subspan(kRowPrefix); }

    SortedKeys entries;
    bool more = false;
};

}  // namespace

IndexCheckResult TableIndexChecker::finish() {
    IndexCheckResult result;
    for (auto& stp : indexes_) {
        finishIndex(*stp, result);
        // Its keys are done with: their memory and scratch go to the indexes still to come.
        stp->expectedByRow.reset();
        stp->expectedByKey.reset();
    }
    return result;
}

void TableIndexChecker::finishIndex(IndexState& st, IndexCheckResult& result) {
    ++result.indexesChecked;

    // The entries, read in tree order: checked for order as they come, then kept by row.
    IndexKeys actual(false, budget_);
    LeafChain chain;
    Bytes previousKey;
    IndexRowRef previousRow;
    std::optional<std::string> orderProblem;  // said after what the walk itself found
    std::optional<std::string> chainProblem;  // said only of a tree that is whole
    uint64_t entries = 0;
    TreeWalk walk{file_, format_, table_.tdefPage, {}, std::vector<bool>(file_.pageCount()),
                  {},    {}};
    walk.leaf = [&](uint32_t pageNo, IndexPage& page) {
        if (auto p = chain.add(pageNo, page)) {
            chainProblem = std::move(p);
        }
        if (budget_) {
            budget_->settle();
        }
        for (const IndexEntry& e : page.entries) {
            if (entries > 0 && !orderProblem &&
                compareIndexEntries(previousKey, previousRow, e.key, e.row) >= 0) {
                orderProblem = fmt::format("entries out of order: the entry for {} follows {}",
                                           rowName(e.row), rowName(previousRow));
            }
            previousKey = e.key;
            previousRow = e.row;
            ++entries;
            key_.clear();
            putRowPrefix(key_, e.row);
            key_.insert(key_.end(), e.key.begin(), e.key.end());
            actual.add(key_, e.row, false);
        }
    };
    IndexEntry rootLast;
    if (!walk.visit(st.real->rootPage, 0, rootLast)) {
        st.problem(walk.error);
    } else {
        if (!chainProblem) {
            chainProblem = chain.finish();
        }
        if (chainProblem) {
            st.problem(std::move(*chainProblem));
        }
    }
    if (orderProblem) {
        st.problem(std::move(*orderProblem));
    }
    result.entriesChecked += entries;

    // Entries matched to rows by row reference.
    {
        ByRow want(*st.expectedByRow);
        ByRow have(actual);
        bool haveBefore = false;
        IndexRowRef haveLast;
        auto nextHave = [&] {
            haveBefore = true;
            haveLast = have.row();
            have.advance();
        };
        while (want.more || have.more) {
            if (have.more && haveBefore && have.row() == haveLast) {
                st.problem(fmt::format("two entries point at {}", rowName(have.row())));
                nextHave();
                continue;
            }
            if (!have.more || (want.more && want.row() < have.row())) {
                st.problem(fmt::format("no entry for the row at {}", rowName(want.row())));
                want.advance();
                continue;
            }
            if (!want.more || have.row() < want.row()) {
                st.problem(fmt::format("an entry points at {}, which holds no row it should index",
                                       rowName(have.row())));
                nextHave();
                continue;
            }
            const auto expected = want.rest();
            if (expected[0] == kUnkeyed) {
                ++result.keysUnverified;
            } else if (std::ranges::equal(have.rest(), expected.subspan(1))) {
                ++result.keysMatched;
            } else {
                st.problem(fmt::format("the entry for {} holds key {}, expected {}",
                                       rowName(have.row()), hexOf(have.rest()),
                                       hexOf(expected.subspan(1))));
            }
            want.advance();
            nextHave();
        }
    }

    if (st.expectedByKey) {
        // On the computed keys, which match the stored ones when no problem was found above;
        // keys holding a null in some column may repeat.
        SortedKeys keys = st.expectedByKey->sorted();
        Bytes previous;
        IndexRowRef previousAt;
        bool first = true;
        while (keys.next()) {
            const auto key = keys.key();
            const bool hasNull = key.back() != 0;
            if (!first && !hasNull && std::ranges::equal(key, previous)) {
                st.problem(fmt::format("unique index holds key {} twice (rows at {} and {})",
                                       hexOf(key.first(key.size() - 1)), rowName(previousAt),
                                       rowName(keys.row())));
            }
            previous.assign(key.begin(), key.end());
            previousAt = keys.row();
            first = false;
        }
    }

    if (st.unkeyedRows > 0 && !st.unkeyedReason.empty()) {
        result.notes.push_back(
            fmt::format("table \"{}\", index {}: {} keys checked by row only: {}", table_.name,
                        st.name, st.unkeyedRows, st.unkeyedReason));
    }
    for (auto& p : st.problems) {
        result.problems.push_back(
            fmt::format("table \"{}\", index {}: {}", table_.name, st.name, p));
    }
    if (st.suppressed > 0) {
        result.problems.push_back(fmt::format("table \"{}\", index {}: {} more problems",
                                              table_.name, st.name, st.suppressed));
    }
}

}  // namespace velunder::jet
