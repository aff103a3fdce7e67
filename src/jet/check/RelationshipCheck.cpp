/*
 * Cross-checks the relationships of a database in three ways: the relationship indexes of two
 * tables against each other, the stored relationship list against the tables and columns it names,
 * and the rows of enforced relationships against the rows they refer to. One checker object does
 * the work for one call, first walking the indexes table by table, then the relationships one by
 * one. Table definitions are read on first use and shared by both passes. Faults inside a
 * relationship travel as JetError up to the main loop, which turns each into a problem line, while
 * a ScratchFileError ends the whole check.
 */
#include "jet/check/RelationshipCheck.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/AsciiCase.h"
#include "jet/database/Relationships.h"
#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"
#include "jet/sort/SortedKeys.h"

namespace velunder::jet {

namespace {

class RelationshipChecker {
  public:
    // Linked tables stay out of the page map, so def() finds nothing for them. The map keeps
    // pointers to catalog entries, which must stay in place while the checker works.
    RelationshipChecker(const Database& db, KeyMemoryBudget* budget) : db_(db), budget_(budget) {
        for (const auto& e : db.catalog()) {
            if (e.kind == ObjectKind::Table || e.kind == ObjectKind::SystemTable) {
                byPage_[uint32_t(e.id)] = &e;
            }
        }
    }

    // Call once per object, since the result is moved out at the end.
    RelationshipCheckResult run() {
        for (const auto& [page, entry] : byPage_) {
            checkIndexes(*entry);
        }
        std::vector<Relationship> relationships;
        try {
            // If this throws, the list stays empty, the loop below does nothing, and the index
            // problems already found are still returned.
            relationships = readRelationships(db_);
        } catch (const JetError& e) {
            result_.problems.push_back(std::string("MSysRelationships: ") + e.what());
        }
        for (const auto& r : relationships) {
            try {
                checkRelationship(r);
            } catch (const ScratchFileError&) {
                // Handlers are tried in order, so this one has to precede the JetError handler for
                // the error to get out.
                throw;  // where the check works, not the file, failed
            } catch (const JetError& e) {
                result_.problems.push_back("relationship '" + r.name + "': " + e.what());
            }
        }
        return std::move(result_);
    }

  private:
    // Gives the definition of the table at a page, reading it on the first request, or null when
    // the catalog has no local table there. A failed read throws before anything is stored, so a
    // later call tries again.
    const TableDef* def(uint32_t page) {
        auto it = defs_.find(page);
        if (it == defs_.end()) {
            auto e = byPage_.find(page);
            if (e == byPage_.end()) {
                return nullptr;
            }
            it = defs_.emplace(page, db_.tableDef(*e->second)).first;
        }
        return &it->second;
    }

    // Each relationship index names the other table's index, which names it back.
    void checkIndexes(const CatalogEntry& entry) {
        const TableDef* t = nullptr;
        try {
            t = def(uint32_t(entry.id));
        } catch (const JetError&) {
            return;  // the table check reports an unreadable definition
        }
        // t is not null here, because the entry itself came from byPage_.
        for (const IndexDef& ix : t->indexes) {
            if (ix.relationshipSide == 0) {
                continue;
            }
            const std::string what =
                "table '" + t->name + "', relationship index '" + ix.name + "'";
            const TableDef* other = def(ix.relatedTablePage);
            if (!other) {
                result_.problems.push_back(what + " names table page " +
                                           std::to_string(ix.relatedTablePage) +
                                           ", which holds no table");
                continue;
            }
            // Looks the partner up by its index number, not by its position in the list.
            auto partner = std::find_if(
                other->indexes.begin(), other->indexes.end(),
                [&](const IndexDef& o) { return int64_t(o.number) == ix.relatedIndex; });
            if (partner == other->indexes.end()) {
                // The two sides must add up to 3, so an index of side 1 needs a partner of side 2;
                // two of side 1 give 2 and are reported. The partner must also point back at this
                // table and index and agree on both cascade settings.
                result_.problems.push_back(what + " names index " +
                                           std::to_string(ix.relatedIndex) + " of table '" +
                                           other->name + "', which it lacks");
            } else if (partner->relationshipSide + ix.relationshipSide != 3 ||
                       partner->relatedTablePage != t->tdefPage ||
                       partner->relatedIndex != int64_t(ix.number) ||
                       partner->cascadeUpdate != ix.cascadeUpdate ||
                       partner->cascadeDelete != ix.cascadeDelete) {
                result_.problems.push_back(what + " and index '" + partner->name + "' of table '" +
                                           other->name + "' do not describe one relationship");
            }
        }
    }

    // Finds the first table of that name, ignoring ASCII letter case, or null. Linked tables count
    // here, so that the caller can tell them from names the file lacks.
    const CatalogEntry* table(const std::string& name) {
        for (const auto& e : db_.catalog()) {
            if ((e.kind == ObjectKind::Table || e.kind == ObjectKind::SystemTable ||
                 e.kind == ObjectKind::LinkedTable) &&
                asciiLowerCase(e.name) == asciiLowerCase(name)) {
                return &e;
            }
        }
        return nullptr;
    }

    // The result follows the order of the names, so equal positions in the two sides' lists pair
    // up. The pointers lead into t.columns and hold only as long as that definition does.
    std::vector<const ColumnDef*> columns(const TableDef& t,
                                          const std::vector<std::string>& names) {
        std::vector<const ColumnDef*> out;
        for (const auto& n : names) {
            auto c = std::find_if(t.columns.begin(), t.columns.end(), [&](const ColumnDef& c) {
                return asciiLowerCase(c.name) == asciiLowerCase(n);
            });
            if (c == t.columns.end()) {
                throw JetError("table '" + t.name + "' has no column '" + n + "'");
            }
            out.push_back(&*c);
        }
        return out;
    }

    // Reports by throwing, so a relationship yields at most one problem: the first one met.
    void checkRelationship(const Relationship& r) {
        const CatalogEntry* a = table(r.table);
        const CatalogEntry* b = table(r.referencedTable);
        if (!a || !b) {
            // When both tables are absent, only r.table is named.
            throw JetError("names table '" + (a ? r.referencedTable : r.table) +
                           "', which the file does not have");
        }
        if (a->kind == ObjectKind::LinkedTable || b->kind == ObjectKind::LinkedTable) {
            return;  // the other file holds the columns
        }
        // def() cannot give null here: both entries are local tables, and those are all in
        // byPage_. The second call leaves the first reference valid, as a std::map does not move
        // its elements on insertion.
        const TableDef& own = *def(uint32_t(a->id));
        const TableDef& theirs = *def(uint32_t(b->id));
        // Column names are resolved before the enforced test, so an unenforced relationship with a
        // missing column is reported too.
        std::vector<const ColumnDef*> ownColumns = columns(own, r.columns);
        std::vector<const ColumnDef*> theirColumns = columns(theirs, r.referencedColumns);
        if (!r.enforced()) {
            return;
        }
        // Column order does not matter: an index on (B, A) serves a relationship on (A, B),
        // provided the column counts agree.
        auto index = std::find_if(own.indexes.begin(), own.indexes.end(), [&](const IndexDef& ix) {
            if (ix.relationshipSide != kRelationSideForeign ||
                ix.relatedTablePage != theirs.tdefPage || ix.columns.size() != ownColumns.size()) {
                return false;
            }
            return std::all_of(ix.columns.begin(), ix.columns.end(), [&](const IndexColumn& c) {
                return std::any_of(ownColumns.begin(), ownColumns.end(),
                                   [&](const ColumnDef* o) { return o->number == c.columnNumber; });
            });
        });
        if (index == own.indexes.end()) {
            throw JetError("it is enforced, but table '" + own.name + "' has no index for it");
        }
        const Orphans found = countOrphans(own, ownColumns, theirs, theirColumns);
        // Rows without a key are a note, not a problem. It is added before the throw below, which
        // would otherwise lose it.
        if (found.unkeyed > 0) {
            result_.notes.push_back("relationship '" + r.name +
                                    "': " + std::to_string(found.unkeyed) + " rows of table '" +
                                    own.name + "' were not compared with table '" + theirs.name +
                                    "', their keys not being known (" + found.why + ")");
        }
        if (found.orphans > 0) {
            throw JetError("it is enforced, yet " + std::to_string(found.orphans) +
                           " rows of table '" + own.name + "' name no row of table '" +
                           theirs.name + "'");
        }
    }

    struct Orphans {
        uint64_t orphans = 0;
        uint64_t unkeyed = 0;  // rows of the foreign side whose key is not known
        std::string why;       // the first such key's reason
    };

    // Rows of `own` whose key (as Jet compares keys: text without regard to case) no row of
    // `theirs` has; a row whose columns are all null names nothing. A row whose key is not known
    // is left out on either side: its partner, equal but for letter case, holds the same text
    // that has no key, so no row with a known key can name it.
    Orphans countOrphans(const TableDef& own, const std::vector<const ColumnDef*>& ownColumns,
                         const TableDef& theirs,
                         const std::vector<const ColumnDef*>& theirColumns) {
        const TextSortOrder order = db_.format().textSortOrder;
        auto positions = [](const TableDef& t, const std::vector<const ColumnDef*>& cols) {
            std::vector<size_t> at;
            for (const ColumnDef* c : cols) {
                // The subtraction is valid only because c points into the columns of this same t.
                at.push_back(size_t(c - t.columns.data()));
            }
            return at;
        };
        // Built from the referenced columns alone and used for both sides, so that both are
        // encoded by the same types and text orders and can be compared byte by byte.
        std::vector<KeyColumn> keyColumns;
        for (const ColumnDef* c : theirColumns) {
            // Files that name a sort order per column (Access 2007 and later) key text by it.
            std::optional<TextSortOrder> own;
            // Inside this loop, own is the column's text order and hides the table parameter of
            // that name.
            if (db_.format().column.sortVersionAt != 0) {
                own = c->textOrder;
            }
            keyColumns.push_back(KeyColumn{c->type, true, c->name, own});
        }
        Orphans found;
        // Sets allNull before trying the key, so the flag holds even when no key comes back.
        // Values (5, null) leave it false, and such a row is compared with its null included.
        auto keyOf = [&](const std::vector<Value>& row, const std::vector<size_t>& at,
                         bool& allNull) -> std::optional<Bytes> {
            std::vector<Value> values;
            allNull = true;
            for (size_t i : at) {
                values.push_back(row.at(i));
                allNull = allNull && std::holds_alternative<Null>(row.at(i));
            }
            try {
                return makeIndexKey(keyColumns, values, order);
            } catch (const ScratchFileError&) {
                throw;
            } catch (const JetError& e) {
                if (found.why.empty()) {
                    found.why = e.message();
                }
                return std::nullopt;
            }
        };
        // Both sides' keys in order, within the budget; then each named key is looked for among
        // the present ones in one pass.
        IndexKeys present(false, budget_);
        IndexKeys named(false, budget_);
        const std::vector<size_t> theirAt = positions(theirs, theirColumns);
        const std::vector<size_t> ownAt = positions(own, ownColumns);
        std::vector<Value> row;
        bool allNull = false;
        RowCursor referenced = db_.rows(theirs);
        while (referenced.next(row)) {
            settle();
            if (std::optional<Bytes> k = keyOf(row, theirAt, allNull)) {
                // Only the presence of a key matters, so the row reference is left empty. Keys of
                // all-null rows may go in as well, since no such key is ever looked for.
                present.add(*k, IndexRowRef{}, false);
            }
        }
        RowCursor rows = db_.rows(own);
        while (rows.next(row)) {
            std::optional<Bytes> k = keyOf(row, ownAt, allNull);
            // Tested before the key, so that an all-null row is not counted as unkeyed.
            if (allNull) {
                continue;
            }
            if (!k) {
                ++found.unkeyed;
                continue;
            }
            settle();
            named.add(*k, IndexRowRef{}, false);
        }
        SortedKeys have = present.sorted();
        SortedKeys want = named.sorted();
        bool more = have.next();
        // Merges the two ordered lists. With 1, 3, 5 present and 1, 1, 4 named, both 1s match
        // because have stays put on an equal key; for 4 it moves past 3 to 5, which differs, so
        // one orphan is counted. Once have runs out, every remaining named key is an orphan.
        while (want.next()) {
            while (more && std::ranges::lexicographical_compare(have.key(), want.key())) {
                more = have.next();
            }
            if (!more || !std::ranges::equal(have.key(), want.key())) {
                ++found.orphans;
            }
        }
        return found;
    }

    // Runs ahead of each add to either key set, as both draw on the one budget; without a budget
    // there is nothing to do.
    void settle() {
        if (budget_) {
            budget_->settle();
        }
    }

    const Database& db_;
    KeyMemoryBudget* budget_;
    std::map<uint32_t, const CatalogEntry*> byPage_;
    // Must keep its elements in place as it grows, because callers hold references to definitions
    // and pointers to their columns across further def() calls.
    std::map<uint32_t, TableDef> defs_;
    RelationshipCheckResult result_;
};

}  // namespace

RelationshipCheckResult checkRelationships(const Database& db, KeyMemoryBudget* budget) {
    return RelationshipChecker(db, budget).run();
}

}  // namespace velunder::jet
