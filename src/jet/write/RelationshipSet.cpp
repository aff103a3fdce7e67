/*
 * Plans relationships between tables and decides, from the rows the tables hold, which of them are
 * enforced. add() checks a request, finds or makes the real indexes it needs and keeps a plan.
 * settle() runs once the rows are in: it looks for foreign keys without a partner, turns
 * enforcement off where there are some, and otherwise enters a logical index on both sides.
 * catalogRows() then needs the outcomes settle() left, since plans and outcomes are matched by
 * position.
 */
#include "jet/write/RelationshipSet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

#include "common/AsciiCase.h"
#include "jet/format/JetError.h"
#include "jet/format/RelationshipFormat.h"
#include "jet/index/SortKey.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

// Jet's limits: columns of an index, logical indexes of a table.
constexpr size_t kMaxKeyColumns = 10;
// An enforced relationship takes one of these in each of its tables, or two when a table refers to
// itself.
constexpr size_t kMaxLogicalIndexes = 32;

// The stored column of that name: exact first, then without regard to case, as Jet matches.
const ColumnLayout* findColumn(const TableLayout& t, const std::string& name) {
    if (const ColumnLayout* c = t.find(name)) {
        return c;
    }
    // Reached only when no name matches exactly, so the first match in column order is taken.
    for (const auto& c : t.columns) {
        if (asciiLowerCase(c.design.name) == asciiLowerCase(name)) {
            return &c;
        }
    }
    return nullptr;
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

bool allAscending(const RealIndexDef& d) {
    return std::all_of(d.ascending.begin(), d.ascending.end(), [](bool a) { return a; });
}

// A key that holds only nulls: one ascending-null flag byte per column and nothing else. Such a
// row names no other row, so it needs no partner.
bool onlyNulls(std::span<const uint8_t> key, size_t columns) {
    // With two columns, two nulls give a key of exactly two flag bytes. A key with one null and
    // one value fails this test and is looked up like any other.
    return key.size() == columns &&
           std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == kKeyAscendingNull; });
}

bool nameTaken(const std::vector<LogicalIndexDef>& indexes, const std::string& name) {
    return std::any_of(indexes.begin(), indexes.end(), [&](const LogicalIndexDef& li) {
        return asciiLowerCase(li.name) == asciiLowerCase(name);
    });
}

// `name` followed by `k`, cut so that it stays within Jet's 64 characters.
std::string numberedName(const std::string& name, int k) {
    const std::string suffix = std::to_string(k);
    std::vector<size_t> starts;  // of each character
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others start one.
        // Cutting at a start never splits a character.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    // For k = 12 the suffix takes 2 characters and 62 of the name stay; a name of 62 characters or
    // fewer is kept whole.
    const size_t keep = 64 - suffix.size();
    std::string base = starts.size() > keep ? name.substr(0, starts[keep]) : name;
    return base + suffix;
}

// One past the highest number in use, not the count, because numbers may have gaps: 0, 1 and 3
// give 4. An empty list gives 0.
uint32_t nextLogicalNumber(const std::vector<LogicalIndexDef>& indexes) {
    uint32_t next = 0;
    for (const auto& li : indexes) {
        next = std::max(next, li.number + 1);
    }
    return next;
}

}  // namespace

// Every check that can refuse the request comes before table.addIndex, the first change made to a
// table, so a refused relationship leaves neither an index nor a plan behind.
void RelationshipSet::add(const RelationshipDesign& request, TableAppender& table,
                          TableAppender& referenced) {
    const std::string where = "relationship '" + request.name + "'";
    checkObjectName("relationship", request.name);
    // The converted name is thrown away; the call is made for the error it raises when the code
    // page lacks a character.
    if (!format_.has.unicodeText) {
        std::vector<uint8_t> scratch;
        utf8ToCp1252(request.name, scratch, where);
    }
    // Its catalogue row needs a key of its name, as a table's does.
    try {
        makeIndexKey(std::array<KeyColumn, 1>{KeyColumn{ColumnType::Text, true, "Name", {}}},
                     std::array<Value, 1>{Value(request.name)}, format_.textSortOrder);
    } catch (const JetError& e) {
        throw JetError(e, where + ": its name cannot be entered in the catalogue: " + e.message());
    }
    for (const auto& p : planned_) {
        if (asciiLowerCase(p.request.name) == asciiLowerCase(request.name)) {
            throw JetError(where + ": the database already has a relationship of that name");
        }
    }
    const size_t n = request.columns.size();
    if (n == 0 || n != request.referencedColumns.size()) {
        throw JetError(where + " pairs " + std::to_string(n) + " columns of '" + request.table +
                       "' with " + std::to_string(request.referencedColumns.size()) + " of '" +
                       request.referencedTable + "'");
    }
    if (n > kMaxKeyColumns) {
        throw JetError(where + " has " + std::to_string(n) +
                       " column pairs; Access relates at most 10");
    }
    // Cascades act through enforcement, so a request for them without it contradicts itself.
    const bool enforce = !(request.flags & kRelationNotEnforced);
    if (!enforce && (request.flags & kRelationCascades)) {
        throw JetError(where + ": cascades need enforced integrity");
    }

    Planned p;
    p.request = request;
    p.table = &table;
    p.referenced = &referenced;
    std::vector<uint16_t> own;
    std::vector<uint16_t> theirs;
    std::vector<KeyColumn> keyColumns;
    // Resolves each pair and keeps the names as the tables store them, which may differ in letter
    // case from the request. `own`, `theirs` and `keyColumns` stay parallel, with pair i at
    // position i in each.
    for (size_t i = 0; i < n; ++i) {
        const ColumnLayout* c = findColumn(table.layout(), request.columns[i]);
        const ColumnLayout* r = findColumn(referenced.layout(), request.referencedColumns[i]);
        // When both columns are missing, the message names the foreign-key side.
        if (!c || !r) {
            throw JetError(where + ": table '" + (c ? referenced : table).layout().name +
                           "' has no column '" +
                           (c ? request.referencedColumns[i] : request.columns[i]) + "'");
        }
        if (c->design.type != r->design.type) {
            throw JetError(where + ": column '" + c->design.name + "' (" +
                           columnTypeName(c->design.type) + ") cannot name column '" +
                           r->design.name + "' (" + columnTypeName(r->design.type) +
                           "); Access relates columns of one type only");
        }
        // Memo is refused by name, whatever isIndexableType says of it.
        if (!isIndexableType(c->design.type) || c->design.type == ColumnType::Memo) {
            throw JetError(where + ": " + columnTypeName(c->design.type) + " column '" +
                           c->design.name + "' cannot take part in a relationship");
        }
        // A column may appear once on each side: pairing a with x and a with y is refused, as is a
        // with x and b with x.
        if (std::find(own.begin(), own.end(), c->number) != own.end() ||
            std::find(theirs.begin(), theirs.end(), r->number) != theirs.end()) {
            throw JetError(where + " names a column twice");
        }
        own.push_back(c->number);
        theirs.push_back(r->number);
        p.columns.push_back(c->design.name);
        p.referencedColumns.push_back(r->design.name);
        keyColumns.push_back(KeyColumn{c->design.type, true, c->design.name, {}});
    }

    // One-to-one: both sides' columns are unique.
    auto uniqueOver = [n](const TableAppender& t, const std::vector<uint16_t>& cols) {
        // Column order and direction do not matter for uniqueness, but the set must match exactly:
        // an index over a, b and c does not make a and b unique. The size test also has to come
        // first, since is_permutation is given no end for `cols`.
        return std::any_of(t.indexes().begin(), t.indexes().end(), [&](const IndexBuild& ix) {
            return (ix.def.flags & kIndexUnique) && ix.def.columns.size() == n &&
                   std::is_permutation(ix.def.columns.begin(), ix.def.columns.end(), cols.begin());
        });
    };
    p.oneToOne = uniqueOver(table, own) && uniqueOver(referenced, theirs);
    // Without enforcement no index is needed, so the plan ends here with its index positions
    // unset; settle() does not use them in this case.
    if (!enforce) {
        planned_.push_back(std::move(p));
        return;
    }

    // The unique index over the referenced columns decides the order of the key columns.
    const std::vector<IndexBuild>& refIndexes = referenced.indexes();
    // Stricter than the one-to-one test above: the index must also be ascending throughout,
    // because countOrphans compares its keys byte by byte with those of the foreign side, which
    // are built ascending.
    auto unique = std::find_if(refIndexes.begin(), refIndexes.end(), [&](const IndexBuild& ix) {
        return (ix.def.flags & kIndexUnique) && ix.def.columns.size() == n &&
               allAscending(ix.def) &&
               std::is_permutation(ix.def.columns.begin(), ix.def.columns.end(), theirs.begin());
    });
    if (unique == refIndexes.end()) {
        throw JetError(where + ": the referenced column" + (n > 1 ? "s (" : " (") +
                       listed(p.referencedColumns) + ") of table '" + referenced.layout().name +
                       "' have no unique index, which Access needs to enforce the relationship");
    }
    // Kept as a position, which stays good when addIndex below makes the same list grow, as it can
    // for a table that refers to itself.
    p.referencedIndex = size_t(unique - refIndexes.begin());
    std::vector<uint16_t> ordered;
    std::vector<KeyColumn> orderedKeys;
    // Puts the foreign columns in the order of the unique index. If a pairs with x and b with y,
    // and the index is over (y, x), the foreign key becomes (b, a).
    for (uint16_t col : unique->def.columns) {
        size_t i = size_t(std::find(theirs.begin(), theirs.end(), col) - theirs.begin());
        ordered.push_back(own[i]);
        orderedKeys.push_back(keyColumns[i]);
    }

    // Both tables get one more logical index.
    for (TableAppender* t : {&table, &referenced}) {
        // Logical indexes are added only in settle(), so those of earlier enforced plans are
        // counted here as well. A table that refers to itself and has 30 indexes, with one earlier
        // enforced plan naming it once, reaches 30 + 2 + 1 = 33 and is refused.
        size_t count = t->logicalIndexes().size() + (&table == &referenced ? 2 : 1);
        for (const auto& other : planned_) {
            if (!(other.request.flags & kRelationNotEnforced)) {
                count += (other.table == t) + (other.referenced == t);
            }
        }
        if (count > kMaxLogicalIndexes) {
            throw JetError(where + ": table '" + t->layout().name +
                           "' would have more than 32 indexes");
        }
    }

    // The foreign-key side shares a real index over the same columns, or gets its own.
    const std::vector<IndexBuild>& ownIndexes = table.indexes();
    // The same columns in another order will not do: keys of both sides must be laid out alike to
    // be compared as bytes.
    auto shared = std::find_if(ownIndexes.begin(), ownIndexes.end(), [&](const IndexBuild& ix) {
        return ix.def.columns == ordered && allAscending(ix.def);
    });
    if (shared != ownIndexes.end()) {
        p.foreignIndex = size_t(shared - ownIndexes.begin());
    } else {
        // Only the real index is made here. Its logical entry waits for settle(), as it exists
        // only if the relationship turns out to be enforced.
        IndexBuild ix;
        ix.name = request.name;
        ix.def.columns = ordered;
        ix.def.ascending.assign(n, true);
        ix.keyColumns = orderedKeys;
        p.foreignIndex = table.addIndex(std::move(ix));
    }
    planned_.push_back(std::move(p));
}

// Entries of the foreign-key side whose key the referenced side's unique index lacks. Both are
// in key order, so one pass over each does.
uint64_t RelationshipSet::countOrphans(Planned& p) {
    SortedKeys own = p.table->sortedEntries(p.foreignIndex);
    SortedKeys theirs = p.referenced->sortedEntries(p.referencedIndex);
    const size_t columns = p.columns.size();
    uint64_t orphans = 0;
    // `more` tells whether `theirs` stands on a key; once it is false, key() is not asked for
    // again and each remaining key that is not all nulls is an orphan.
    bool more = theirs.next();
    while (own.next()) {
        std::span<const uint8_t> key = own.key();
        if (onlyNulls(key, columns)) {
            continue;
        }
        // The referenced side moves only while it is behind, so repeated foreign keys meet the
        // same partner. With foreign keys 1, 1, 3 and referenced keys 1, 2, 4, both 1s match; for
        // 3 the pass stops at 4, which makes one orphan.
        while (more && std::ranges::lexicographical_compare(theirs.key(), key)) {
            more = theirs.next();
        }
        if (!more || !std::ranges::equal(theirs.key(), key)) {
            ++orphans;
        }
    }
    return orphans;
}

// Outcomes are added in the order of the plans, so position k means the same relationship in both
// lists. The outcomes start afresh on a call, but logical indexes entered in the tables stay
// there.
void RelationshipSet::settle() {
    outcomes_.clear();
    for (Planned& p : planned_) {
        RelationshipOutcome o;
        o.requestedName = p.request.name;
        o.name = p.request.name;
        o.table = p.table->layout().name;
        o.referencedTable = p.referenced->layout().name;
        o.enforcementRequested = !(p.request.flags & kRelationNotEnforced);
        // The one-to-one flag of the request is dropped and set again only when add() found both
        // sides unique.
        o.flags = p.request.flags & ~kRelationOneToOne;
        if (p.oneToOne) {
            o.flags |= kRelationOneToOne;
        }
        if (o.enforcementRequested) {
            o.orphanRows = countOrphans(p);
            if (o.orphanRows > 0) {
                // A single orphan turns enforcement off, and the cascades go with it, by the same
                // rule add() applies to requests.
                o.flags = (o.flags | kRelationNotEnforced) & ~kRelationCascades;
            } else {
                o.enforced = true;
                addLogicalIndexes(p, o);
            }
        }
        outcomes_.push_back(std::move(o));
    }
}

// When a table refers to itself, `own` and `theirs` are one list, which is why the order of
// reading, erasing and adding below matters.
void RelationshipSet::addLogicalIndexes(Planned& p, RelationshipOutcome& o) {
    std::vector<LogicalIndexDef>& own = p.table->logicalIndexes();
    std::vector<LogicalIndexDef>& theirs = p.referenced->logicalIndexes();

    // The foreign-key side's index is named after the relationship. An ordinary index of that
    // name over exactly these columns (the one a MySQL server makes for a foreign key) becomes
    // the relationship's; any other index of that name makes the relationship take another.
    // Numbered after every index there is, the one about to be absorbed included, so that a
    // self-reference cannot hand its number out twice.
    const uint32_t referencedNumber = nextLogicalNumber(theirs);
    std::optional<uint32_t> absorbed;
    auto same = std::find_if(own.begin(), own.end(), [&](const LogicalIndexDef& li) {
        return asciiLowerCase(li.name) == asciiLowerCase(o.name);
    });
    if (same != own.end()) {
        // All three must hold: an ordinary index, on the very real index the plan uses, and not
        // unique. Its entry is then replaced and its number passes to the relationship's.
        if (same->type == kLogicalIndexNormal && same->realIndex == p.foreignIndex &&
            !(p.table->indexes()[p.foreignIndex].def.flags & kIndexUnique)) {
            absorbed = same->number;
            own.erase(same);
        } else {
            // A new name must be free among the table's indexes, the names settled so far and
            // every name requested, so that it does not take one a later relationship asked for.
            auto taken = [&](const std::string& name) {
                if (nameTaken(own, name)) {
                    return true;
                }
                for (const auto& other : outcomes_) {
                    if (asciiLowerCase(other.name) == asciiLowerCase(name)) {
                        return true;
                    }
                }
                for (const auto& other : planned_) {
                    if (asciiLowerCase(other.request.name) == asciiLowerCase(name)) {
                        return true;
                    }
                }
                return false;
            };
            // Each try starts from the requested name, so digits do not pile up: Orders becomes
            // Orders1, then Orders2, not Orders12.
            for (int k = 1; taken(o.name); ++k) {
                o.name = numberedName(o.requestedName, k);
            }
        }
    }

    LogicalIndexDef hidden;
    hidden.number = referencedNumber;
    hidden.name = hiddenRelationshipIndexName(referencedNumber);
    // The first try uses the index's own number. If that name is taken, numbers from 0 are tried
    // until one is free in both tables; from 52 on the name is spelled out, as in .r52.
    for (uint32_t k = 0; nameTaken(theirs, hidden.name) || nameTaken(own, hidden.name); ++k) {
        hidden.name = hiddenRelationshipIndexName(k);
        if (k >= 52) {
            hidden.name = ".r" + std::to_string(k);
        }
    }
    hidden.realIndex = uint32_t(p.referencedIndex);
    hidden.type = kLogicalIndexForeignKey;
    hidden.relationSide = kRelationSideReferenced;
    // Each side stores the definition page of the other table; the foreign entry below overrides
    // this with the referenced table's page.
    hidden.relatedTablePage = p.table->tdefPage();
    hidden.cascadeUpdate = (o.flags & kRelationCascadeUpdates) ? kCascadeByteCascade : 0;
    // Updates and deletes have a byte each. Cascading deletes and setting null are separate bits
    // of the delete byte.
    hidden.cascadeDelete = uint8_t(((o.flags & kRelationCascadeDeletes) ? kCascadeByteCascade : 0) |
                                   ((o.flags & kRelationCascadeNull) ? kCascadeByteSetNull : 0));
    theirs.push_back(hidden);  // a self-reference adds to `own` here too

    // Copied so that the type and the cascade bytes agree on both sides; what differs is set
    // below.
    LogicalIndexDef foreign = hidden;
    foreign.name = o.name;
    // Worked out after the hidden entry was added, which matters for a self-reference: with
    // numbers 0 and 1 in use the hidden entry gets 2 and this one 3.
    foreign.number = absorbed ? *absorbed : nextLogicalNumber(own);
    foreign.realIndex = uint32_t(p.foreignIndex);
    foreign.relationSide = kRelationSideForeign;
    foreign.relatedTablePage = p.referenced->tdefPage();
    foreign.relatedIndex = int32_t(referencedNumber);
    own.push_back(foreign);
    // The list holds a copy of `hidden`, so the link back is set in the list itself. The hidden
    // entry is the last one of `theirs`, or the last but one when the foreign entry has just
    // joined the same list.
    theirs[&theirs == &own ? theirs.size() - 2 : theirs.size() - 1].relatedIndex =
        int32_t(foreign.number);
}

// Gives one row per column pair: two pairs make two rows with count 2 and positions 0 and 1. The
// name and flags come from the outcome, as settle() may have changed both; the pairs keep the
// order of the request, not that of the index.
std::vector<std::vector<Value>> RelationshipSet::catalogRows() const {
    std::vector<std::vector<Value>> rows;
    for (size_t k = 0; k < planned_.size(); ++k) {
        const Planned& p = planned_[k];
        // Bounds-checked: a plan without an outcome throws std::out_of_range here.
        const RelationshipOutcome& o = outcomes_.at(k);
        const auto n = int32_t(p.columns.size());
        for (int32_t i = 0; i < n; ++i) {
            rows.push_back({o.name, int32_t(o.flags), n, i, o.table, p.columns[size_t(i)],
                            o.referencedTable, p.referencedColumns[size_t(i)]});
        }
    }
    return rows;
}

}  // namespace velunder::jet
