#pragma once

// Checks a table's indexes against its rows: every index holds exactly one entry per row (rows
// whose index columns are all null are left out when the index ignores nulls), in key order,
// with the key our encoder computes for that row's values and pointing at that row; unique and
// primary-key indexes hold no repeated key; the B-tree is well formed (page types, owning table,
// node entries equal to their child's last entry, leaf chain, no cycles).
//
// Given a key memory budget, the computed keys and the entries read go through sorted runs on
// disk beyond it (as a new file's keys do), so a table of any size is checked in that memory;
// without one they stay in memory. The problems found are the same either way.
//
//   TableIndexChecker c(file, table, header);
//   for each live row: c.addRow(where, values);     // values in TableDef::columns order
//   IndexCheckResult r = c.finish();                // r.problems empty when consistent

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/format/Value.h"
#include "jet/index/IndexPage.h"
#include "jet/index/SortKey.h"
#include "jet/page/Header.h"
#include "jet/page/PageFile.h"
#include "jet/sort/IndexKeys.h"
#include "jet/table/TableDef.h"

namespace velunder::jet {

struct IndexCheckResult {
    std::vector<std::string> problems;  // each names the table, the index and the place
    size_t indexesChecked = 0;
    size_t entriesChecked = 0;       // leaf entries read
    size_t keysMatched = 0;          // entries whose key equals the computed one, byte for byte
    size_t keysUnverified = 0;       // rows whose key we cannot compute (checked by row only)
    std::vector<std::string> notes;  // why some keys could not be verified
};

class TableIndexChecker {
  public:
    // `header` gives the version, the code page and the sort order. Text keys are computed for
    // the General order over code page 1252 (Jet 3) or UTF-16 (Jet 4 and later); text columns
    // under any other sort order or code page are checked by row only. Access 2007 and later
    // files name the General order of each text column ("General - Legacy", the Access 2000
    // order, or Access 2010's) in its descriptor; that order is used.
    // `budget`, when given, outlives the checker.
    TableIndexChecker(const PageFile& file, const TableDef& table, const Header& header,
                      KeyMemoryBudget* budget = nullptr);
    // The same with the General order of every text key named, whatever the columns say.
    TableIndexChecker(const PageFile& file, const TableDef& table, const Header& header,
                      TextSortOrder textOrder, KeyMemoryBudget* budget = nullptr);
    ~TableIndexChecker();

  private:
    TableIndexChecker(const PageFile& file, const TableDef& table, const Header& header,
                      std::optional<TextSortOrder> forcedOrder, KeyMemoryBudget* budget);

  public:
    TableIndexChecker(const TableIndexChecker&) = delete;
    TableIndexChecker& operator=(const TableIndexChecker&) = delete;

    // One live row of the table, at `where` (the slot index entries point at), with its values
    // in the order of TableDef::columns.
    void addRow(IndexRowRef where, std::span<const Value> values);

    // Reads every real index and compares. Call once, after the last row.
    IndexCheckResult finish();

  private:
    struct IndexState;
    void finishIndex(IndexState& st, IndexCheckResult& result);

    const PageFile& file_;
    const TableDef& table_;
    const Format& format_;
    TextSortOrder order_;
    KeyMemoryBudget* budget_;
    std::vector<Value> keyValues_;
    Bytes key_;
    Bytes scratch_;
    std::vector<std::unique_ptr<IndexState>> indexes_;
    std::vector<int> columnPos_;  // column number -> position in TableDef::columns, -1 if none
};

}  // namespace velunder::jet
