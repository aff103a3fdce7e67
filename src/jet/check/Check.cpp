#include "jet/check/Check.h"

#include <filesystem>
#include <optional>
#include <set>
#include <unordered_set>

#include "jet/check/CatalogCheck.h"
#include "jet/check/IndexCheck.h"
#include "jet/check/RelationshipCheck.h"
#include "jet/database/AccessDocuments.h"
#include "jet/database/ComplexColumns.h"
#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"
#include "jet/page/UsageMap.h"
#include "jet/table/LongValue.h"
#include "jet/table/RowCodec.h"

namespace velunder::jet {

namespace {

constexpr size_t kMaxProblems = 200;

// Index keys past the budget go to scratch files in the system's temporary folder: the file
// checked may sit where nothing can be written.
std::filesystem::path scratchBeside() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path("/tmp") : dir) / "velunder-check";
}

class Checker {
  public:
    Checker(const Database& db, size_t keyMemory, const std::filesystem::path& scratch)
        : db_(db), file_(db.file()), f_(db.format()), keyBudget_(keyMemory, scratch) {}

    CheckReport run() {
        report_.pages = file_.pageCount();
        if (uint64_t rest = file_.sizeBytes() % f_.pageSize) {
            problem("the file is " + std::to_string(file_.sizeBytes()) +
                    " bytes, not a whole number of " + std::to_string(f_.pageSize) +
                    "-byte pages: its last page, " + std::to_string(file_.pageCount()) +
                    ", holds only " + std::to_string(rest) + " bytes");
        }
        try {
            freePages_.emplace(file_, f_);
        } catch (const JetError& err) {
            problem(std::string("the global map (page 1): ") + err.what());
        }
        checkPageTypes();
        for (const auto& e : db_.catalog()) {
            if (e.kind != ObjectKind::Table && e.kind != ObjectKind::SystemTable) {
                continue;
            }
            ++report_.tables;
            try {
                checkTable(e);
            } catch (const ScratchFileError&) {
                throw;  // where the check works, not the file, failed
            } catch (const JetError& err) {
                problem(std::string(err.what()));
            }
        }
        checkUnnamedDefinitions();
        if (const std::string documents = accessDocumentCounts(db_); !documents.empty()) {
            note("Access objects, which copies keep only into files of the same format: " +
                 documents);
        }
        for (auto& text : checkCatalog(db_)) {
            problem(std::move(text));
        }
        RelationshipCheckResult relationships = checkRelationships(db_, &keyBudget_);
        for (auto& text : relationships.problems) {
            problem(std::move(text));
        }
        for (auto& text : relationships.notes) {
            note(std::move(text));
        }
        return std::move(report_);
    }

  private:
    void problem(std::string text) {
        if (report_.problems.size() < kMaxProblems) {
            report_.problems.push_back(std::move(text));
        } else if (report_.problems.size() == kMaxProblems) {
            report_.problems.push_back("... further problems not listed");
        }
    }

    void note(std::string text) {
        if (report_.notes.size() < kMaxProblems) {
            report_.notes.push_back(std::move(text));
        }
    }

    bool freed(uint32_t p, std::span<const uint8_t> page) const {
        return freePages_ && freePages_->isFreed(p, page);
    }

    // A page a map lists that is not of the kind the map is for: a page another engine gave back
    // (type wiped, free in the global map) loses nothing and is a note; anything else, a page in
    // use by something else or wiped while in use, is a problem.
    void misplaced(const std::string& what, uint32_t p, std::span<const uint8_t> page) {
        if (freed(p, page)) {
            note(what + " still lists page " + std::to_string(p) +
                 ", which was given back (its type is wiped and the global map marks it free)");
        } else {
            problem(what + " claims page " + std::to_string(p) + ", which is " +
                    describePage(page));
        }
    }

    void checkPageTypes() {
        std::vector<uint8_t> page;
        for (uint32_t p = 1; p < file_.pageCount(); ++p) {
            file_.readPage(p, page);
            // Access leaves types 8 and 9 on pages it no longer uses (a retired definition or
            // LVAL page); anything else is unknown.
            if (page[0] == kPageTypeTableDef) {
                definitionPages_.push_back(p);
            }
            if (page[0] > kPageTypeUsageBitmap && page[0] != 0x08 && page[0] != 0x09) {
                problem("page " + std::to_string(p) + " has unknown page type " +
                        std::to_string(page[0]));
            }
        }
    }

    // Pages a map names must exist and have the expected type (and owner, for data pages).
    UsageMap checkedMap(const std::string& what, uint32_t raw) {
        UsageMap m;
        try {
            m = readUsageMap(file_, f_, raw);
        } catch (const JetError& err) {
            problem(what + ": " + err.what());
            return m;
        }
        if (m.pagesBeyondEnd) {
            problem(what + ": names " + std::to_string(m.pagesBeyondEnd) +
                    " pages past the end of the file, from page " +
                    std::to_string(m.firstPageBeyondEnd));
        }
        return m;
    }

    // A table whose catalogue row is lost or damaged keeps its definition and rows: a
    // definition in use that no catalogue row leads to is a table no reader lists. Access
    // leaves pages of this type that hold no readable definition (testV2000 has two, in use in
    // the global map); only a page that reads as a whole definition is a table.
    void checkUnnamedDefinitions() {
        std::vector<std::pair<uint32_t, TableDef>> unnamed;
        std::set<uint32_t> chained;  // continuation pages of the unnamed definitions
        for (uint32_t p : definitionPages_) {
            if (namedDefinitions_.count(p) || (freePages_ && freePages_->isFree(p))) {
                continue;
            }
            try {
                TableDef t = readTableDef(file_, f_, db_.text(), p);
                chained.insert(t.pages.begin() + 1, t.pages.end());
                unnamed.emplace_back(p, std::move(t));
            } catch (const JetError&) {
            }
        }
        for (const auto& [p, t] : unnamed) {
            if (!chained.count(p)) {
                problem("page " + std::to_string(p) + " holds the definition of a table of " +
                        std::to_string(t.columns.size()) + " columns and " +
                        std::to_string(t.rowCount) +
                        " rows that no catalogue row names: the table is missing from the "
                        "catalogue");
            }
        }
    }

    void checkTable(const CatalogEntry& e) {
        if (e.id > 0) {
            namedDefinitions_.insert(static_cast<uint32_t>(e.id));
        }
        TableDef t = db_.tableDef(e);
        namedDefinitions_.insert(t.pages.begin(), t.pages.end());
        const std::string name = "table '" + t.name + "'";
        for (const auto& c : t.columns) {
            if (!c.isComplex() || !c.knownType()) {
                continue;
            }
            try {
                linkComplexColumn(db_, t, c);
            } catch (const JetError& err) {
                problem(name + ", column '" + c.name + "': " + err.what());
            }
        }
        UsageMap owned = checkedMap(name + ", owned-pages map", t.ownedMap);
        std::set<uint32_t> ownedPages(owned.pages.begin(), owned.pages.end());
        std::vector<uint8_t> page;
        for (uint32_t p : owned.pages) {
            file_.readPage(p, page);
            if (page[0] != kPageTypeData || dataPageOwner(page) != t.tdefPage) {
                misplaced(name + ": owned-pages map", p, page);
            }
        }

        // Long-value columns: their LVAL pages, by column.
        std::vector<std::pair<const ColumnDef*, std::set<uint32_t>>> lvPages;
        for (const auto& c : t.columns) {
            if (!c.isLongValue() || c.lvOwnedMap == 0) {
                continue;
            }
            const std::string what = name + ", column '" + c.name + "' long-value map";
            UsageMap m = checkedMap(what, c.lvOwnedMap);
            for (uint32_t p : m.pages) {
                file_.readPage(p, page);
                if (page[0] != kPageTypeData || dataPageOwner(page) != kLvalOwner) {
                    misplaced(what, p, page);
                }
            }
            lvPages.emplace_back(&c, std::set<uint32_t>(m.pages.begin(), m.pages.end()));
        }
        for (size_t i = 0; i < t.realIndexes.size(); ++i) {
            const RealIndex& ri = t.realIndexes[i];
            std::string what = name + ", index " + std::to_string(i);
            UsageMap m = checkedMap(what + " map", ri.usageMap);
            for (uint32_t p : m.pages) {
                file_.readPage(p, page);
                if ((page[0] != kPageTypeIndexNode && page[0] != kPageTypeIndexLeaf) ||
                    le32(page.data() + 4) != t.tdefPage) {
                    misplaced(what + ": its map", p, page);
                }
            }
            if (ri.rootPage >= file_.pageCount()) {
                problem(what + ": root page " + std::to_string(ri.rootPage) +
                        " is past the end of the file");
            } else {
                file_.readPage(ri.rootPage, page);
                if (page[0] != kPageTypeIndexNode && page[0] != kPageTypeIndexLeaf) {
                    problem(what + ": root page " + std::to_string(ri.rootPage) + " has type " +
                            std::to_string(page[0]));
                }
            }
        }

        // A column of a type this program does not know (a later Access's) still has its
        // place in every row, which is checked; what its values mean is not.
        for (const auto& c : t.columns) {
            if (!c.knownType()) {
                note(name + ", column '" + c.name + "': type code " + std::to_string(c.typeCode) +
                     " is not a column type of " + f_.name +
                     "; its values are checked as stored bytes only");
            }
        }
        RowDecoder decoder(t, f_, db_.text(), true);
        // Indexes against the rows: entries point at a row's own slot (not where an overflow
        // pointer leads).
        TableIndexChecker indexes(file_, t, db_.header(), &keyBudget_);
        LongValueReader lv(file_, f_);
        LongValueReader walker(file_, f_);
        std::vector<Value> values;
        std::vector<RowPointer> lvRows;
        std::vector<uint8_t> other;
        uint64_t live = 0;
        for (uint32_t p : owned.pages) {
            file_.readPage(p, page);
            if (page[0] != kPageTypeData || dataPageOwner(page) != t.tdefPage) {
                continue;
            }
            unsigned count = dataPageRowCount(f_, page);
            if (count > Format::kMaxRowsPerPage ||
                f_.dataPage.firstRowAt + 2 * count > page.size()) {
                problem(name + ", page " + std::to_string(p) + ": " + std::to_string(count) +
                        " rows cannot fit");
                continue;
            }
            for (unsigned r = 0; r < count; ++r) {
                std::string where =
                    name + ", page " + std::to_string(p) + " row " + std::to_string(r);
                try {
                    RowSlot s = dataPageRow(f_, page, p, r);
                    if (s.deleted) {
                        continue;
                    }
                    std::span<const uint8_t> bytes(page.data() + s.start, s.length());
                    if (s.overflow) {
                        if (bytes.size() < 4) {
                            throw JetError("overflow row shorter than its pointer");
                        }
                        RowPointer to = RowPointer::fromRaw(le32(bytes.data()));
                        file_.readPage(to.page, other);
                        if (other[0] != kPageTypeData || dataPageOwner(other) != t.tdefPage) {
                            throw JetError("overflow pointer leads to page " +
                                           std::to_string(to.page) +
                                           ", not a data page of this table");
                        }
                        if (!ownedPages.count(to.page)) {
                            problem(where + ": overflow row on page " + std::to_string(to.page) +
                                    ", which the owned-pages map does not list");
                        }
                        RowSlot o = dataPageRow(f_, other, to.page, to.row);
                        if (o.overflow) {
                            throw JetError("overflow pointer leads to another overflow pointer");
                        }
                        bytes = std::span<const uint8_t>(other.data() + o.start, o.length());
                    }
                    decoder.decode(bytes, lv, values);
                    ++live;
                    indexes.addRow({p, static_cast<uint8_t>(r)}, values);
                    RowFields fields = decoder.crack(bytes);
                    for (auto& [col, pages] : lvPages) {
                        auto field = decoder.longValueField(bytes, fields, *col);
                        if (field.empty()) {
                            continue;
                        }
                        lvRows.clear();
                        walker.walk(field, &lvRows);
                        ++report_.longValues;
                        for (RowPointer lp : lvRows) {
                            if (!pages.count(lp.page)) {
                                problem(where + ", column '" + col->name +
                                        "': long value piece on page " + std::to_string(lp.page) +
                                        ", which the column's map does not list");
                            }
                        }
                    }
                } catch (const ScratchFileError&) {
                    throw;  // where the check works, not the file, failed
                } catch (const JetError& err) {
                    problem(where + ": " + err.what());
                }
            }
        }
        for (auto& text : indexes.finish().problems) {
            problem(std::move(text));
        }
        report_.rows += live;
        // Access does not keep the count of its own system tables exact; user tables must match.
        // Fewer rows than counted is damage; a count below the rows is a stale count Access
        // itself leaves at times, worth a note.
        if (e.kind == ObjectKind::Table && live < t.rowCount) {
            problem(name + ": the definition counts " + std::to_string(t.rowCount) +
                    " rows, the pages hold " + std::to_string(live));
        } else if (e.kind == ObjectKind::Table && live > t.rowCount) {
            note(name + ": the definition counts " + std::to_string(t.rowCount) +
                 " rows, the pages hold " + std::to_string(live) + " (all are read)");
        }
    }

    const Database& db_;
    const PageFile& file_;
    const Format& f_;
    KeyMemoryBudget keyBudget_;  // for every table's index keys in turn
    std::optional<FreePages> freePages_;
    std::vector<uint32_t> definitionPages_;  // every page of the table-definition type
    std::set<uint32_t> namedDefinitions_;    // those a catalogue row leads to
    CheckReport report_;
};

}  // namespace

CheckReport checkDatabase(const Database& db) {
    return Checker(db, keyMemorySetting(), scratchBeside()).run();
}

CheckReport checkDatabase(const Database& db, size_t keyMemory,
                          const std::filesystem::path& scratch) {
    return Checker(db, keyMemory, scratch).run();
}

}  // namespace velunder::jet
