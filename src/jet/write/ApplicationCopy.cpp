#include "jet/write/ApplicationCopy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "jet/database/SavedQuery.h"
#include "jet/format/JetError.h"
#include "jet/table/Properties.h"
#include "jet/write/DatabaseCopy.h"
#include "jet/write/PropertyWriter.h"
#include "jet/write/SystemCatalog.h"
#include "jet/write/TableLayout.h"

namespace velunder::jet {

namespace {

// MSysObjects.Type of Access's documents, and the objects under the Databases container that hold
// the summary (SummaryInfo, UserDefined) and Access's layout of the database window.
constexpr uint16_t kAccessDocumentBit = 0x8000;
constexpr uint16_t kDatabaseDocument = 0x800B;

// Database properties that only hold in the format they were written for: the Access and VBA
// versions that made the file, and start-up settings that name forms and menus the copy into
// another format leaves out.
constexpr const char* kFormatBoundProperties[] = {
    "AccessVersion", "Build", "ProjVer", "StartUpForm", "StartUpMenuBar", "StartUpShortcutMenuBar"};

enum class Family { Jet3, Jet4, Ace };
Family familyOf(const Format& f) {
    return f.version == JetVersion::Jet3   ? Family::Jet3
           : f.version == JetVersion::Jet4 ? Family::Jet4
                                           : Family::Ace;
}

std::string lowered(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The kinds named when Access's objects stay behind, in the order they are named.
struct DocumentKind {
    uint16_t type;
    const char* many;
};
constexpr DocumentKind kDocumentKinds[] = {{0x8000, "forms"},
                                           {0x8004, "reports"},
                                           {0x8002, "macros"},
                                           {0x8007, "modules"},
                                           {0x800C, "data access pages"}};

// An object's properties as the target stores them: the same bytes where both formats encode
// them alike, else decoded and encoded again, less `dropped`.
Bytes propertiesFor(const Database& source, const CatalogEntry& e, const Format& target,
                    bool dropFormatBound) {
    if (e.lvProp.empty()) {
        return {};
    }
    const Format& from = source.header().format();
    const bool sameCoding = std::memcmp(from.property.magic, target.property.magic, 4) == 0 &&
                            from.has.unicodeText == target.has.unicodeText;
    if (sameCoding && !dropFormatBound) {
        return e.lvProp;
    }
    ObjectProperties parsed = parseProperties(e.lvProp, source.text());
    if (dropFormatBound) {
        std::erase_if(parsed.object, [](const Property& p) {
            return std::any_of(std::begin(kFormatBoundProperties), std::end(kFormatBoundProperties),
                               [&](const char* n) { return p.name == n; });
        });
    }
    ColumnPropertyLists columns(parsed.columns.begin(), parsed.columns.end());
    return encodeProperties(e.name, parsed.object, columns, target);
}

std::string quotedList(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "'" : ", '") + n + "'";
    }
    return out;
}

// The saved queries, less those that read a table the copy does not have (directly or through
// another query left out).
}  // namespace

void copySavedQueries(const Database& source, const CatalogCarrier& carrier, bool keep,
                      DatabaseWriter& writer, const CopyNotice& notice, const QueryFilter& filter,
                      std::vector<std::string>* filtered) {
    const Format& target = Format::of(writer.version());
    std::vector<SavedQuery> queries = readSavedQueries(source);
    std::set<std::string> missing;  // lowered names of the source's tables the copy lacks
    for (const CatalogEntry& e : source.catalog()) {
        const bool table = e.kind == ObjectKind::Table || e.kind == ObjectKind::SystemTable ||
                           e.kind == ObjectKind::LinkedTable;
        if (table && !writer.hasTable(e.name)) {
            missing.insert(lowered(e.name));
        }
    }
    std::map<std::string, std::string> leftOut;  // query -> the table it reads that is missing
    std::set<std::string> refusedByFilter;
    std::set<std::string> dependents;  // left out as they read a query the filter refused
    if (filter) {
        for (const SavedQuery& q : queries) {
            if (auto why = filter(q)) {
                refusedByFilter.insert(q.name);
                if (filtered) {
                    filtered->push_back("saved query '" + q.name + "' (" + *why + ")");
                }
                missing.insert(lowered(q.name));
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const SavedQuery& q : queries) {
            if (leftOut.count(q.name) != 0 || refusedByFilter.count(q.name) != 0) {
                continue;
            }
            const bool remote = std::any_of(q.rows.begin(), q.rows.end(), [](const QueryRow& r) {
                return r.attribute == query_row::kRemoteDb;
            });
            for (const QueryRow& r : q.rows) {
                if (!remote && r.attribute == query_row::kTable && r.name1 &&
                    missing.count(lowered(*r.name1)) != 0) {
                    if (refusedByFilter.count(*r.name1) != 0 || dependents.count(*r.name1) != 0) {
                        dependents.insert(q.name);  // named with the query it reads
                    }
                    leftOut[q.name] = *r.name1;
                    missing.insert(lowered(q.name));
                    changed = true;
                    break;
                }
            }
        }
    }
    std::map<int32_t, const CatalogEntry*> entries;
    for (const CatalogEntry& e : source.catalog()) {
        entries[e.id] = &e;
    }
    std::vector<std::string> refused;
    for (SavedQuery& q : queries) {
        if (leftOut.count(q.name) != 0 || refusedByFilter.count(q.name) != 0) {
            continue;
        }
        if (!target.catalog.queriesHaveLvExtra) {
            for (QueryRow& r : q.rows) {
                r.extra.reset();  // parameter sizes, which Access 97 files do not keep
            }
        }
        try {
            const CatalogEntry* e = entries.at(q.id);
            writer.addSavedQuery(q, propertiesFor(source, *e, target, false));
            if (keep) {
                // Where Access's objects go along, so does the query's design window.
                writer.carrySavedQueryEntry(q.name, carrier.objectRow(q.id), carrier.aceRows(q.id));
            }
        } catch (const JetError& e) {
            refused.push_back(e.message());
        }
    }
    for (const std::string& name : dependents) {
        if (filtered) {
            filtered->push_back("saved query '" + name + "' (reads '" + leftOut[name] + "')");
        }
        leftOut.erase(name);
    }
    if (!leftOut.empty()) {
        std::string text = "saved queries left out, as they read tables the copy does not have: ";
        bool first = true;
        for (const auto& [name, table] : leftOut) {
            text += (first ? "'" : ", '") + name + "' (reads '" + table + "')";
            first = false;
        }
        notice(text);
    }
    for (const std::string& why : refused) {
        notice(why + "; the query was left out");
    }
}

bool keepsAccessObjects(const Format& source, const Format& target) {
    return familyOf(source) == familyOf(target);
}

std::optional<std::string> whyAccessObjectsStay(const Database& source, const Format& target) {
    const Format& from = source.header().format();
    if (!keepsAccessObjects(from, target)) {
        return std::string("as Access itself must convert them from ") + from.productName + " to " +
               target.productName;
    }
    for (const CatalogEntry& e : source.catalog()) {
        if (!isAccessTable(e)) {
            continue;
        }
        try {
            TableLayout::build(tableDesignOf(source.tableDef(e), from, target), target);
        } catch (const JetError& error) {
            return "as this copy cannot write the table that stores them: " + error.message();
        }
    }
    return std::nullopt;
}

bool isAccessTable(const CatalogEntry& entry) {
    // Access marks its hidden tables with the system bit 0x2 alone; the engine's catalogue
    // tables and the tables of complex columns carry 0x80000000.
    return entry.kind == ObjectKind::SystemTable && (entry.flags & 0x80000000u) == 0;
}

void carryAccessObjects(const Database& source, const CatalogCarrier& carrier,
                        DatabaseWriter& writer, const std::optional<std::string>& stay,
                        const CopyNotice& notice) {
    const Format& target = Format::of(writer.version());
    const bool keep = !stay;
    std::map<uint16_t, std::vector<std::string>> behind;  // Access's objects left out, by type
    std::vector<std::string> behindTables;
    std::vector<std::string> failed;
    auto carry = [&](const CatalogEntry& e, std::optional<Bytes> properties) {
        try {
            carrier.carryObject(e, writer, properties);
        } catch (const JetError& error) {
            failed.push_back(error.message());
        }
    };
    for (const CatalogEntry& e : source.catalog()) {
        const auto type = static_cast<uint16_t>(e.type);
        if (e.kind == ObjectKind::LinkedTable) {
            carry(e, propertiesFor(source, e, target, false));
        } else if (e.id == kDatabaseObjectId) {
            writer.setDatabaseProperties(propertiesFor(source, e, target, !keep));
        } else if (type == kObjectTypeContainer) {
            const bool fixed = e.id >= kRootObjectId && e.id <= kRelationshipsContainerId;
            if (!fixed && keep) {
                carry(e, std::nullopt);
            }
        } else if (type == kDatabaseDocument && e.parentId == kDatabasesContainerId &&
                   (e.name == "SummaryInfo" || e.name == "UserDefined")) {
            // The summary (title, author, ...) and the user's own database properties.
            carry(e, propertiesFor(source, e, target, false));
        } else if (type & kAccessDocumentBit) {
            if (keep) {
                carry(e, std::nullopt);
            } else {
                behind[type].push_back(e.name);
            }
        } else if (isAccessTable(e) && !keep && !writer.hasTable(e.name)) {
            behindTables.push_back(e.name);
        }
    }
    for (const std::string& why : failed) {
        notice(why + "; the object was left out");
    }
    // Hidden tables without any of Access's objects (an empty MSysAccessObjects, the navigation
    // pane's groups) are named only along with objects: alone they hold nothing a user made.
    if (!behind.empty()) {
        std::string text;
        for (const DocumentKind& k : kDocumentKinds) {
            if (auto it = behind.find(k.type); it != behind.end()) {
                text +=
                    (text.empty() ? "" : "; ") + std::string(k.many) + " " + quotedList(it->second);
            }
        }
        if (!behindTables.empty()) {
            text += (text.empty() ? "" : "; ") + std::string("Access's own tables ") +
                    quotedList(behindTables) + " (the VBA project and object storage among them)";
        }
        if (!text.empty()) {
            notice("Access objects left out, " + *stay + ": " + text);
        }
    }
}

void copyApplication(const Database& source, const CatalogCarrier& carrier, DatabaseWriter& writer,
                     const std::optional<std::string>& stay, const CopyNotice& notice) {
    carryAccessObjects(source, carrier, writer, stay, notice);
    copySavedQueries(source, carrier, !stay, writer, notice);
}

}  // namespace velunder::jet
