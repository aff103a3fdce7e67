#include "jet/check/IndexCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "jet/format/JetError.h"
#include "jet/index/SortKeyBuffer.h"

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
    SortKeyBuffer expected;                // computed keys of rows
    std::vector<IndexRowRef> unkeyedRows;  // rows whose key could not be computed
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
                                     const Header& header)
    : TableIndexChecker(file, table, header, std::optional<TextSortOrder>()) {}

TableIndexChecker::TableIndexChecker(const PageFile& file, const TableDef& table,
                                     const Header& header, TextSortOrder textOrder)
    : TableIndexChecker(file, table, header, std::optional<TextSortOrder>(textOrder)) {}

TableIndexChecker::TableIndexChecker(const PageFile& file, const TableDef& table,
                                     const Header& header, std::optional<TextSortOrder> forced)
    : file_(file),
      table_(table),
      format_(header.format()),
      order_(forced.value_or(header.format().textSortOrder)) {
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
    std::vector<Value> keyValues;
    for (auto& stp : indexes_) {
        IndexState& st = *stp;
        keyValues.clear();
        bool allNull = true;
        bool anyNull = false;
        for (size_t i = 0; i < st.positions.size(); ++i) {
            const auto pos = static_cast<size_t>(st.positions[i]);
            const Value& v = pos < values.size() ? values[pos] : Value{Null{}};
            // Yes/no columns are never null: the null-mask bit is their value.
            const bool null = isNull(v) && st.columns[i].type != ColumnType::Boolean;
            allNull = allNull && null;
            anyNull = anyNull || null;
            keyValues.push_back(v);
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
        if (!st.keysComputable) {
            st.unkeyedRows.push_back(where);
            continue;
        }
        try {
            const Bytes key = makeIndexKey(st.columns, keyValues, order_);
            st.expected.add(key, where, anyNull);
        } catch (const JetError& e) {
            st.unkeyedRows.push_back(where);
            if (st.unkeyedReason.empty()) {
                st.unkeyedReason = fmt::format("{}: {}", rowName(where), e.message());
            }
        }
    }
}

namespace {

struct TreeWalk {
    const PageFile& file;
    const Format& layout;
    uint32_t tdefPage;
    std::vector<IndexEntry> leaves;
    std::vector<std::pair<uint32_t, IndexPage>> leafPages;  // page number, header only
    std::unordered_set<uint32_t> visited;
    Bytes buffer;
    std::string error;  // the first structural fault; the walk stops there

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
        if (!visited.insert(pageNo).second) {
            return fail(fmt::format("page {} is reached twice", pageNo));
        }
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
            leaves.insert(leaves.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
            page.entries.clear();
            leafPages.emplace_back(pageNo, std::move(page));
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

}  // namespace

IndexCheckResult TableIndexChecker::finish() {
    IndexCheckResult result;
    const Format& layout = format_;
    for (auto& stp : indexes_) {
        IndexState& st = *stp;
        ++result.indexesChecked;
        TreeWalk walk{file_, layout, table_.tdefPage, {}, {}, {}, {}, {}};
        IndexEntry rootLast;
        if (!walk.visit(st.real->rootPage, 0, rootLast)) {
            st.problem(walk.error);
        } else {
            // Leaf chain: the leaves in tree order, linked both ways, ends open.
            const auto& lp = walk.leafPages;
            for (size_t i = 0; i < lp.size() && lp.size() > 1; ++i) {
                const uint32_t wantPrev = i == 0 ? 0 : lp[i - 1].first;
                const uint32_t wantNext = i + 1 == lp.size() ? 0 : lp[i + 1].first;
                if (lp[i].second.prevPage != wantPrev || lp[i].second.nextPage != wantNext) {
                    st.problem(fmt::format(
                        "leaf page {} links to {} / {}, expected {} / {} (tree order)", lp[i].first,
                        lp[i].second.prevPage, lp[i].second.nextPage, wantPrev, wantNext));
                    break;
                }
            }
        }
        const auto& actual = walk.leaves;
        result.entriesChecked += actual.size();
        for (size_t i = 1; i < actual.size(); ++i) {
            if (compareIndexEntries(actual[i - 1].key, actual[i - 1].row, actual[i].key,
                                    actual[i].row) >= 0) {
                st.problem(fmt::format("entries out of order: the entry for {} follows {}",
                                       rowName(actual[i].row), rowName(actual[i - 1].row)));
                break;
            }
        }

        // Match entries to rows by row reference.
        st.expected.sort();
        struct Want {
            IndexRowRef row;
            size_t at;  // position in `expected`, or SIZE_MAX when unkeyed
        };
        std::vector<Want> want;
        want.reserve(st.expected.size() + st.unkeyedRows.size());
        for (size_t i = 0; i < st.expected.size(); ++i) {
            want.push_back({st.expected.row(i), i});
        }
        for (const auto& r : st.unkeyedRows) {
            want.push_back({r, SIZE_MAX});
        }
        std::sort(want.begin(), want.end(),
                  [](const Want& a, const Want& b) { return a.row < b.row; });
        std::vector<size_t> have(actual.size());
        for (size_t i = 0; i < have.size(); ++i) {
            have[i] = i;
        }
        std::sort(have.begin(), have.end(),
                  [&](size_t a, size_t b) { return actual[a].row < actual[b].row; });
        size_t w = 0, h = 0;
        while (w < want.size() || h < have.size()) {
            if (h < have.size() && h > 0 && actual[have[h]].row == actual[have[h - 1]].row) {
                st.problem(fmt::format("two entries point at {}", rowName(actual[have[h]].row)));
                ++h;
                continue;
            }
            if (h == have.size() || (w < want.size() && want[w].row < actual[have[h]].row)) {
                st.problem(fmt::format("no entry for the row at {}", rowName(want[w].row)));
                ++w;
                continue;
            }
            if (w == want.size() || actual[have[h]].row < want[w].row) {
                st.problem(fmt::format("an entry points at {}, which holds no row it should index",
                                       rowName(actual[have[h]].row)));
                ++h;
                continue;
            }
            const IndexEntry& e = actual[have[h]];
            if (want[w].at == SIZE_MAX) {
                ++result.keysUnverified;
            } else if (std::ranges::equal(e.key, st.expected.key(want[w].at))) {
                ++result.keysMatched;
            } else {
                st.problem(fmt::format("the entry for {} holds key {}, expected {}", rowName(e.row),
                                       hexOf(e.key), hexOf(st.expected.key(want[w].at))));
            }
            ++w;
            ++h;
        }

        if (st.unique) {
            // On the computed keys, which match the stored ones when no problem was found above;
            // keys holding a null in some column may repeat.
            for (size_t i = 1; i < st.expected.size(); ++i) {
                if (!st.expected.hasNull(i) && !st.expected.hasNull(i - 1) &&
                    std::ranges::equal(st.expected.key(i), st.expected.key(i - 1))) {
                    st.problem(fmt::format("unique index holds key {} twice (rows at {} and {})",
                                           hexOf(st.expected.key(i)),
                                           rowName(st.expected.row(i - 1)),
                                           rowName(st.expected.row(i))));
                }
            }
        }

        if (!st.unkeyedRows.empty() && !st.unkeyedReason.empty()) {
            result.notes.push_back(
                fmt::format("table \"{}\", index {}: {} keys checked by row only: {}", table_.name,
                            st.name, st.unkeyedRows.size(), st.unkeyedReason));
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
    return result;
}

}  // namespace velunder::jet
