/*
 * Decides whether and how server tables and views can go into an existing Access file, without
 * writing to it. planIntoExisting works on names alone and sorts each clash into the carry plan,
 * the skip and append sets, or a refusal. appendRefusal then judges a table to be appended column
 * by column, reducing the MySQL type to a Kind and testing that against the Access column type.
 * Both report obstacles as text gathered over the whole input, and empty text means the copy may
 * go on.
 */
#include "to_access/IntoPlan.h"

#include <mysql.h>

#include <algorithm>

#include "common/AsciiCase.h"

namespace velunder {

namespace {

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) {
        text += (text.empty() ? "\"" : ", \"") + n + "\"";
    }
    return text;
}

enum class Kind { Number, Bit, Time, Text, Bytes };

// YEAR counts as a number here, not as a time. Types not listed, such as the blob family that
// MySQL uses for both TEXT and BLOB, are told apart only by the binary flag.
Kind kindOf(const mysql::FieldDef& f) {
    switch (f.typeCode) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_YEAR:
            return Kind::Number;
        case MYSQL_TYPE_BIT:
            return Kind::Bit;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            return Kind::Time;
        case MYSQL_TYPE_GEOMETRY:
            return Kind::Bytes;
        default:
            return f.binary ? Kind::Bytes : Kind::Text;
    }
}

// Whether every value of a server column of kind `k` has a form in a column of type `t`; whether
// it fits there is a matter of each value.
bool holds(jet::ColumnType t, Kind k) {
    using T = jet::ColumnType;
    const bool number = t == T::Byte || t == T::Integer || t == T::Long || t == T::Single ||
                        t == T::Double || t == T::Currency || t == T::Numeric || t == T::BigInt;
    // Numbers and times may also go into Text or Memo, but bits and bytes may not, and text is
    // never parsed into a number or date column.
    switch (k) {
        case Kind::Number:
            return number || t == T::Text || t == T::Memo;
        case Kind::Bit:
            return number || t == T::Boolean || t == T::Binary || t == T::Ole;
        case Kind::Time:
            return t == T::DateTime || t == T::DateTimeExt || t == T::Text || t == T::Memo;
        case Kind::Text:
            return t == T::Text || t == T::Memo;
        case Kind::Bytes:
            return t == T::Binary || t == T::Ole;
    }
    return false;
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Number:
            return "numbers";
        case Kind::Bit:
            return "bits";
        case Kind::Time:
            return "dates and times";
        case Kind::Text:
            return "text";
        case Kind::Bytes:
            return "binary data";
    }
    return "values";
}

}  // namespace

IntoPlan planIntoExisting(const adox::JetSession& file, const std::string& fileName,
                          const std::vector<std::string>& tables,
                          const std::vector<std::string>& views, const IntoExistingFile& into) {
    IntoPlan plan;
    plan.carry.keepAccessObjects = true;  // the file's application stays whole, or nothing is done
    std::set<std::string> fileTables;
    for (const auto& t : file.tableNames()) {
        fileTables.insert(asciiLowerCase(t));
    }
    std::vector<std::string> clashes;
    std::vector<std::string> refused;
    // Files one server name under its outcome. A name the file does not hold leaves no entry in
    // the plan, and the sets and the carry maps are keyed by the lower-cased name.
    auto decide = [&](const std::string& name, bool view) {
        const std::string lower = asciiLowerCase(name);
        const bool table = fileTables.count(lower) != 0;
        const bool query = !table && file.hasQuery(name);
        if (!table && !query) {
            return;
        }
        // The lookup uses the server's exact spelling, not the lower-cased key; a name without its
        // own answer falls back to onClash.
        auto it = into.perTable.find(name);
        const ExistingTable what = it != into.perTable.end() ? it->second : into.onClash;
        switch (what) {
            case ExistingTable::Fail:
                clashes.push_back(name);
                break;
            case ExistingTable::Skip:
                plan.skip.insert(lower);
                break;
            case ExistingTable::Replace:
                // Tested before the other branches, so a linked table is refused whether or not it
                // was among the file's table names.
                if (file.isLinkedTable(name)) {
                    refused.push_back("\"" + name +
                                      "\" is a linked table of the file, which is not replaced");
                } else if (table) {
                    plan.carry.tables[lower] = jet::TableCarry::LeaveOut;
                } else {
                    plan.carry.queriesLeftOut.insert(lower);
                }
                break;
            case ExistingTable::Append:
                // The view test comes first: a view is refused even when the file has an ordinary
                // table of that name.
                if (view) {
                    refused.push_back("view \"" + name +
                                      "\" becomes a saved query, which takes no rows to append");
                } else if (!table) {
                    refused.push_back("\"" + name + "\" of the file is a " +
                                      (file.isLinkedTable(name) ? "linked table" : "saved query") +
                                      ", not a table to append rows to");
                } else {
                    // The two entries belong together: one marks the file's table for appending,
                    // the other tells which server table supplies rows.
                    plan.carry.tables[lower] = jet::TableCarry::Append;
                    plan.append.insert(lower);
                }
                break;
        }
    };
    for (const auto& t : tables) {
        decide(t, false);
    }
    for (const auto& v : views) {
        decide(v, true);
    }
    // Built only after both loops, so one message names every clash. A refused plan can still hold
    // entries from other names, so refusal has to be checked before the rest is used.
    if (!clashes.empty()) {
        plan.refusal = "The file \"" + fileName + "\" already holds " + listed(clashes) +
                       " (letter case aside); nothing was written to it.";
    }
    for (const auto& why : refused) {
        plan.refusal += (plan.refusal.empty() ? "" : "\n") + std::string("Cannot add to \"") +
                        fileName + "\": " + why + "; nothing was written to it.";
    }
    return plan;
}

std::string appendRefusal(const std::string& table, const std::vector<mysql::FieldDef>& fields,
                          const std::vector<adox::FieldTarget>& targets) {
    std::string text;
    // Only the server's columns are walked, so an extra column in the file's table is not reported
    // here.
    for (const auto& f : fields) {
        auto t = std::find_if(targets.begin(), targets.end(), [&](const adox::FieldTarget& c) {
            return asciiLowerCase(c.name) == asciiLowerCase(f.name);
        });
        std::string why;
        // The missing column has to be ruled out first, because the next test dereferences t. For
        // example, a YEAR column meeting a DateTime column is Kind::Number, which holds() rejects,
        // so the reason reads "its numbers have no form".
        if (t == targets.end()) {
            why = "the file's table has no such column";
        } else if (!holds(t->type, kindOf(f))) {
            why = std::string("its ") + kindName(kindOf(f)) + " have no form in the file's " +
                  jet::columnTypeName(t->type) + " column";
        }
        if (!why.empty()) {
            text += (text.empty() ? "" : "\n") + std::string("Cannot append to table \"") + table +
                    "\", column \"" + f.name + "\": " + why + "; nothing was written.";
        }
    }
    return text;
}

}  // namespace velunder
