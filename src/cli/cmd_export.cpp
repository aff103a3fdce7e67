/*
 * Adds the "export" command, which streams one table to stdout as one JSON object per line. Key
 * texts and the values of complex columns are prepared first; then a cursor walks the rows, each
 * is appended to a text buffer, and flush() hands the buffer to stdio whenever it has grown large
 * enough. Memory for the rows thus stays bounded by the buffer and the current row, but complex
 * values are held in full. When a row fails, lines flushed earlier have already gone out.
 */
#include <cstdio>
#include <optional>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/JsonValue.h"
#include "jet/api/Errors.h"
#include "jet/api/Reading.h"

namespace velunder::cli {

namespace {

// The limit is 65536 bytes and is tested after a whole row. The buffer reserves twice that, so a
// row crossing the limit usually fits without reallocating.
constexpr size_t kFlushAt = 1 << 16;

// A short count from fwrite, such as on a full disk or a closed pipe, throws, so a cut-off export
// does not end as a success. Clearing lets the caller go on filling the same buffer.
void flush(std::string& buf) {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) {
        throw Exception("cannot write the export to standard output");
    }
    buf.clear();
}

// A complex column's values of one row, as a JSON array: an attachment as
// {"name", "type", "data"} (and "url", "timestamp", "flags" where set), a multi-value field as
// its values, a version history as objects of its columns.
void appendComplex(std::string& out, const jet::ComplexValues& cv, int32_t id) {
    // An id without values gives [], and two values 3 and 7 of a one-column multi-value field give
    // [3,7].
    out.push_back('[');
    bool first = true;
    for (const auto& values : cv.of(id)) {
        out += first ? "" : ",";
        first = false;
        // Writes one key of the attachment object. A column missing from the flat table is left
        // out even with `always`; a null is written as a value with `always` and left out without
        // it.
        auto field = [&](const char* key, const char* column, bool always) {
            const int at = cv.column(column);
            if (at < 0 || (!always && jet::isNull(values[static_cast<size_t>(at)]))) {
                return;
            }
            // The comma depends on what was really written: right after the opening brace none is
            // needed, even if earlier fields were skipped.
            out += out.back() == '{' ? "" : ",";
            appendJsonString(out, key);
            out.push_back(':');
            appendJsonValue(out, values[static_cast<size_t>(at)]);
        };
        if (cv.kind == jet::ComplexKind::Attachment) {
            out.push_back('{');
            field("name", "FileName", true);
            field("type", "FileType", true);
            field("data", "FileData", true);
            field("url", "FileURL", false);
            field("timestamp", "FileTimeStamp", false);
            field("flags", "FileFlags", false);
            out.push_back('}');
        } else if (cv.kind == jet::ComplexKind::MultiValue && values.size() == 1) {
            appendJsonValue(out, values[0]);
        } else {
            out.push_back('{');
            for (size_t i = 0; i < values.size(); ++i) {
                out += i == 0 ? "" : ",";
                appendJsonString(out, cv.names[i]);
                out.push_back(':');
                appendJsonValue(out, values[i]);
            }
            out.push_back('}');
        }
    }
    out.push_back(']');
}

}  // namespace

Command registerExportCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("export", "Write the rows of a table as JSON lines");
    auto file = std::make_shared<std::string>();
    auto table = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access .mdb or .accdb file")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.sub->add_option("TABLE", *table, "table name")->required();
    c.run = [file, table, access] {
        jet::Database db = openAccessFile(*file, *access);
        jet::TableDef def = db.tableDef(*table);
        // The keys are the same on every line: build their text once.
        std::vector<std::string> keys;
        // Columns A and B give the pieces {"A": and ,"B": so a line is made by alternating keys
        // and values. Keys and row values must therefore keep the same column order.
        for (size_t i = 0; i < def.columns.size(); ++i) {
            std::string k = i == 0 ? "{" : ",";
            appendJsonString(k, def.columns[i].name);
            k.push_back(':');
            keys.push_back(std::move(k));
        }
        // Complex columns: their values, read from their flat tables before the rows.
        std::vector<std::optional<jet::ComplexValues>> complex(def.columns.size());
        // Entries stay unset for ordinary columns and for types the reader does not know; their
        // row value is then written as it stands.
        for (size_t i = 0; i < def.columns.size(); ++i) {
            if (def.columns[i].isComplex() && def.columns[i].knownType()) {
                complex[i] = jet::readComplexValues(db, def, def.columns[i]);
            }
        }
        jet::RowCursor rows = db.rows(def);
        std::vector<jet::Value> row;
        std::string buf;
        buf.reserve(kFlushAt * 2);
        while (rows.next(row)) {
            // With no columns there is no first key to bring the opening brace, so it is added
            // here and the line becomes {}.
            if (keys.empty()) {
                buf.push_back('{');
            }
            for (size_t i = 0; i < row.size(); ++i) {
                buf += keys[i];
                try {
                    if (const auto* id = std::get_if<jet::ComplexId>(&row[i]); id && complex[i]) {
                        appendComplex(buf, *complex[i], id->id);
                        continue;
                    }
                    appendJsonValue(buf, row[i]);
                } catch (const jet::JetError& e) {
                    // The new error carries the table and column names in front of the old text,
                    // since the failing value alone would not tell the user where to look.
                    throw jet::JetError(e, "table '" + def.name + "', column '" +
                                               def.columns[i].name + "': " + e.what());
                }
            }
            buf += "}\n";
            if (buf.size() >= kFlushAt) {
                flush(buf);
            }
        }
        // Writes the rows gathered since the last full buffer; for an empty table there are none
        // and nothing is written. fflush then empties stdio's own buffer.
        flush(buf);
        std::fflush(stdout);
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
