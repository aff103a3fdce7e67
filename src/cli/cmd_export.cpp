#include <cstdio>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/JsonValue.h"
#include "jet/format/JetError.h"

namespace velunder::cli {

namespace {

constexpr size_t kFlushAt = 1 << 16;

void flush(std::string& buf) {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) {
        throw Exception("cannot write the export to standard output");
    }
    buf.clear();
}

}  // namespace

Command registerExportCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("export", "Write the rows of a table as JSON lines");
    auto file = std::make_shared<std::string>();
    auto table = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access .mdb file")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.sub->add_option("TABLE", *table, "table name")->required();
    c.run = [file, table, access] {
        jet::Database db = openAccessFile(*file, *access);
        jet::TableDef def = db.tableDef(*table);
        // The keys are the same on every line: build their text once.
        std::vector<std::string> keys;
        for (size_t i = 0; i < def.columns.size(); ++i) {
            std::string k = i == 0 ? "{" : ",";
            appendJsonString(k, def.columns[i].name);
            k.push_back(':');
            keys.push_back(std::move(k));
        }
        jet::RowCursor rows = db.rows(def);
        std::vector<jet::Value> row;
        std::string buf;
        buf.reserve(kFlushAt * 2);
        while (rows.next(row)) {
            if (keys.empty()) {
                buf.push_back('{');
            }
            for (size_t i = 0; i < row.size(); ++i) {
                buf += keys[i];
                try {
                    appendJsonValue(buf, row[i]);
                } catch (const jet::JetError& e) {
                    throw jet::JetError("table '" + def.name + "', column '" + def.columns[i].name +
                                        "': " + e.what());
                }
            }
            buf += "}\n";
            if (buf.size() >= kFlushAt) {
                flush(buf);
            }
        }
        flush(buf);
        std::fflush(stdout);
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
