// velunder-cli to-mysql on .accdb files with attachment, multi-value and version-history columns,
// run as a user would: each column becomes a table `<table>_<column>` on the test server, whose
// rows equal what mdb-reader extracts, and whose receipt is clean in both table types.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "CliRun.h"
#include "OracleReaders.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "TestEnv.h"
#include "jet/database/Database.h"
#include "jet/format/Format.h"
#include "mysql/ReadOnlyQuery.h"

namespace {

namespace fs = std::filesystem;
using velunder::test::ScratchDatabase;
using velunder::test::ServerSettings;
using velunder::test::shellQuote;

// name, type and base64 bytes of each file, by the owner row's key.
using Files = std::multiset<std::tuple<std::string, std::string, std::string, std::string>>;

// Reads one files table back as text tuples, the same shape exportedFiles builds from JSON, so the
// two can be compared directly. A multiset ignores row order but still counts equal files.
Files serverFiles(ScratchDatabase& db, const std::string& table, const std::string& key) {
    velunder::mysql::ReadOnlyQuery q(db.admin());
    // The cast lets integer and text keys compare alike. TO_BASE64 breaks long output into lines,
    // while the JSON side has none, so the newlines are removed.
    q.setSql("SELECT CAST(`" + key + "` AS CHAR), FileName, FileType, " +
             "REPLACE(TO_BASE64(FileData), '\\n', '') FROM " + db.quoted() + ".`" + table + "`");
    q.open();
    Files out;
    // The query stands on its first row after open, so next comes at the end of each pass; an
    // empty table gives an empty set.
    for (; !q.eof(); q.next()) {
        out.insert(
            {q.field(0).asText(), q.field(1).asText(), q.field(2).asText(), q.field(3).asText()});
    }
    return out;
}

std::string keyText(const nlohmann::json& v) {
    // dump would put quotes around a string: the key row2 has to stay row2, while the number 3
    // becomes the text 3, as the server's cast gives it.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// The same from an export in the shape of ours (mdb-reader's or velunder-cli export's rows).
Files exportedFiles(const std::vector<nlohmann::json>& rows, const std::string& key,
                    const std::string& column) {
    // Adds one tuple per file, so a row with an empty array adds none. at throws if a member is
    // missing, so a changed export shape stops the test instead of comparing as empty.
    Files out;
    for (const auto& row : rows) {
        for (const auto& f : row.at(column)) {
            out.insert({keyText(row.at(key)), f.at("name").get<std::string>(),
                        f.at("type").get<std::string>(),
                        f.at("data").at("$binary").get<std::string>()});
        }
    }
    return out;
}

// Returns the first field of the first row, so the statement must yield one. The callers pass
// aggregates without GROUP BY, which give a row even when nothing matches.
std::string scalar(ScratchDatabase& db, const std::string& sql) {
    velunder::mysql::ReadOnlyQuery q(db.admin());
    q.setSql(sql);
    q.open();
    return q.field(0).asText();
}

}  // namespace

// Two source files go through the same import for each table type: one checked against an
// independent reader, the other against the program's own export.
TEST(ComplexColumns, ArriveAsTablesOfTheirOwnWithCleanReceiptsInBothTableTypes) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    const fs::path attachments = corpus / "ace/attachmentsV2016.accdb";
    const fs::path complex = corpus / "ace/complexDataTestV2007.accdb";
    // mdb-reader extracts the attachments of attachmentsV2016 (it cannot read
    // complexDataTestV2007's); the other file is held to our export, itself held to mdb-reader.
    const Files expectedAttachments = exportedFiles(
        velunder::test::oracle::mdbReaderRows(attachments, "Table1"), "ID", "Attachments");
    // Fixes the size first, so that an empty result on both sides cannot pass as equality.
    ASSERT_EQ(expectedAttachments.size(), 4u);
    // stderr is left out of the capture because every line of it is parsed as JSON below.
    const auto exported = velunder::test::run(shellQuote(VELUNDER_CLI) + " export " +
                                              shellQuote(complex.string()) + " Table1");
    ASSERT_EQ(exported.status, 0);
    const auto complexRows = velunder::test::oracle::jsonLines(exported.out);

    for (const char* type : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(type);
        {
            // Both files have a table named Table1, so each import gets a ScratchDatabase of its
            // own.
            ScratchDatabase db(server);
            auto r = velunder::test::run(velunder::test::cliCommand(
                "to-mysql --file " + shellQuote(attachments.string()) + " --database " +
                    shellQuote(db.name()) + " --table-type " + type + " --verify 2>&1",
                &server));
            EXPECT_EQ(r.status, 0) << r.out;
            // Four files from three owner rows: at least one row holds several, so the owner's key
            // repeats in the new table.
            EXPECT_NE(r.out.find("ok Table1 3\nok Table1_Attachments 4\n"), std::string::npos)
                << r.out;
            // The receipt above gives only row counts; this compares the names, types and bytes
            // themselves.
            EXPECT_EQ(serverFiles(db, "Table1_Attachments", "ID"), expectedAttachments);
            // The owner keeps its other columns only.
            EXPECT_EQ(scalar(db,
                             "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                             "information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                                 db.name() + "' AND TABLE_NAME='Table1'"),
                      "ID,Comment");
            // A foreign key to the owner where the table type keeps one: the files go with
            // their row.
            EXPECT_EQ(scalar(db,
                             "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                             "WHERE CONSTRAINT_SCHEMA='" +
                                 db.name() +
                                 "' AND TABLE_NAME='Table1_Attachments' AND "
                                 "REFERENCED_TABLE_NAME='Table1' AND DELETE_RULE='CASCADE'"),
                      std::string(type) == "InnoDB" ? "1" : "0");
        }
        {
            ScratchDatabase db(server);
            auto r = velunder::test::run(velunder::test::cliCommand(
                "to-mysql --file " + shellQuote(complex.string()) + " --database " +
                    shellQuote(db.name()) + " --table-type " + type + " --verify 2>&1",
                &server));
            EXPECT_EQ(r.status, 0) << r.out;
            // Each line is looked for separately, so this test does not depend on the order in
            // which the tables are reported.
            for (const char* line :
                 {"ok Table1 4\n", "ok Table1_attach-data 3\n", "ok Table1_multi-value-data 6\n",
                  "ok Table1_VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880 5\n"}) {
                EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
            }
            // The loop finds only lines it expects; this covers a difference reported for any
            // table.
            EXPECT_EQ(r.out.find("DIFF"), std::string::npos) << r.out;
            EXPECT_EQ(serverFiles(db, "Table1_attach-data", "id"),
                      exportedFiles(complexRows, "id", "attach-data"));
            // Values repeat between rows, value1 for instance, so each is paired with the key of
            // its row, and a multiset keeps the count exact.
            std::multiset<std::pair<std::string, std::string>> values, expected;
            for (const auto& row : complexRows) {
                // An empty array adds nothing, so a row without values has no counterpart in the
                // new table. The six pairs match the count of 6 in the receipt above.
                for (const auto& v : row.at("multi-value-data")) {
                    expected.insert({row.at("id").get<std::string>(), v.get<std::string>()});
                }
            }
            velunder::mysql::ReadOnlyQuery q(db.admin());
            q.setSql("SELECT id, Value FROM " + db.quoted() + ".`Table1_multi-value-data`");
            q.open();
            for (; !q.eof(); q.next()) {
                values.insert({q.field(0).asText(), q.field(1).asText()});
            }
            EXPECT_EQ(values, expected);
        }
    }
}

// The script shows the same tables without a server, each with a comment that says what it
// holds and why.
TEST(ComplexColumns, TheScriptSaysWhatTheirTablesHold) {
    // Only the corpus is required, as --script-only needs no server; stderr is discarded so that
    // the output is the script alone.
    VELUNDER_REQUIRE_CORPUS(corpus);
    auto r = velunder::test::run(shellQuote(VELUNDER_CLI) + " to-mysql --file " +
                                 shellQuote((corpus / "ace/attachmentsV2016.accdb").string()) +
                                 " --database d --table-type InnoDB --script-only 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    // The whole statement is matched, line ends included. The key on `ID` is a plain KEY, not a
    // unique one, because one row can own several files, and the constraint makes them follow
    // their row on delete and update.
    EXPECT_NE(r.out.find("-- Table `Table1_Attachments` holds the attachments of column "
                         "`Attachments` of table `Table1`, one row per file (its name, type and "
                         "bytes) with its row's primary key `ID`: MySQL has no column type for "
                         "them\r\nCREATE TABLE `Table1_Attachments`(\r\n  `ID` integer  not NULL "
                         ",\r\n  `FileName` varchar(255) ,\r\n  `FileType` varchar(255) ,\r\n  "
                         "`FileData` longblob ,\r\nKEY (`ID`),\r\nCONSTRAINT "
                         "`Table1_Attachments` FOREIGN KEY (`ID`) REFERENCES `Table1` (`ID`) ON "
                         "DELETE CASCADE ON UPDATE CASCADE\r\n) ENGINE=InnoDB"),
              std::string::npos)
        << r.out;
}

namespace {

// A copy of `file` whose table `table` has lost its primary key: the logical index keeps its name
// and columns, its kind byte says "plain" (a one-page table definition).
fs::path withoutPrimaryKey(const fs::path& file, const std::string& table, const fs::path& dir) {
    // Works on a copy, so the corpus file stays as it is. The library supplies the table's
    // structure, from which the code below finds the position of the one byte to change.
    const fs::path out = dir / "noPrimaryKey.accdb";
    fs::copy_file(file, out);
    const auto db = velunder::jet::Database::open(out.string());
    const velunder::jet::TableDef def = db.tableDef(table);
    const velunder::jet::Format& f = db.format();
    // The offsets below are counted inside a single page buffer, so a definition that ran over
    // several pages would put them in the wrong place.
    EXPECT_EQ(def.pages.size(), 1u);
    std::vector<char> page(f.pageSize);
    std::fstream io(out, std::ios::in | std::ios::out | std::ios::binary);
    io.seekg(static_cast<std::streamoff>(def.tdefPage) * f.pageSize);
    io.read(page.data(), static_cast<std::streamsize>(page.size()));
    // Reads a two-byte number, low byte first: 0x2C 0x01 gives 300. The unsigned casts matter
    // where char is signed, as a byte of 0x80 or more would otherwise turn negative and spoil the
    // sum.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(page[at]) |
                                        static_cast<unsigned char>(page[at + 1]) << 8);
    };
    // The definition is a row of sections: the header, a count block per real index, the column
    // descriptors, the column names, the real indexes and then the logical indexes. Those of fixed
    // entry size are skipped by multiplication.
    std::size_t pos = f.tdef.headerSize + def.realIndexes.size() * f.tdef.realIndexCountBlock +
                      def.columns.size() * f.column.size;
    // Names differ in length, so they have to be stepped over one by one. Each starts with its
    // length in bytes: with a two-byte length field holding 8, pos moves on by 10.
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
        pos += f.column.nameLengthSize + u16(pos);
    }
    pos += def.realIndexes.size() * f.realIndex.size;
    // def.indexes must come in the order stored on the page, because pos advances by one entry for
    // each element, whether or not it is the primary key.
    for (const auto& index : def.indexes) {
        const std::size_t kind = pos + f.logicalIndex.numberAt + 19;
        if (index.primaryKey()) {
            // Checks the walk before anything is written: a miscounted offset would most likely
            // not find the 1 that marks a primary key here.
            EXPECT_EQ(page[kind], 1);
            // Besides finding the byte, the seek is required between reading and writing on the
            // same file stream.
            io.seekp(static_cast<std::streamoff>(def.tdefPage * f.pageSize + kind));
            io.put(0);
        }
        pos += f.logicalIndex.size;
    }
    // io is flushed and closed as the function returns, so the caller gets a path whose change is
    // already in the file.
    return out;
}

}  // namespace

// A table without a primary key keeps its complex columns as the ids its values are linked by,
// and their tables hold those ids.
TEST(ComplexColumns, AnOwnerWithoutPrimaryKeyLinksItsValuesByTheirIds) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    velunder::test::ScratchFolder dir;
    // Patched once and only read afterwards, so both table types import the same file.
    const fs::path file =
        withoutPrimaryKey(corpus / "ace/complexDataTestV2007.accdb", "Table1", dir.path());
    for (const char* type : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(type);
        ScratchDatabase db(server);
        auto r = velunder::test::run(velunder::test::cliCommand(
            "to-mysql --file " + shellQuote(file.string()) + " --database " +
                shellQuote(db.name()) + " --table-type " + type + " --verify 2>&1",
            &server));
        EXPECT_EQ(r.status, 0) << r.out;
        // The table comment has to explain the unusual link, since a reader would expect the
        // owner's primary key in this place.
        EXPECT_NE(r.out.find("with the id of its row's values in `attach-data`, which table "
                             "`Table1` keeps in that column as it has no primary key"),
                  std::string::npos)
            << r.out;
        // Here the lines are matched as one run, which fixes their order as well. The counts are
        // those of the import with a primary key, so losing the key loses no values.
        EXPECT_NE(r.out.find("ok Table1 4\nok Table1_VersionHistory_F5F8918F-0A3F-4DA9-AE71-"
                             "184EE5012880 5\nok Table1_multi-value-data 6\nok "
                             "Table1_attach-data 3\n"),
                  std::string::npos)
            << r.out;
        const std::string t = db.quoted() + ".`Table1`";
        // Joins through the id that both tables keep in `attach-data` and prints the owner's own
        // key, so a wrong link would show as a file under another row. The three pairs are the 3
        // rows of the receipt, and ORDER BY keeps the text stable.
        EXPECT_EQ(scalar(db,
                         "SELECT GROUP_CONCAT(t.id, ':', a.FileName ORDER BY t.id, "
                         "a.FileName) FROM " +
                             t + " t JOIN " + db.quoted() +
                             ".`Table1_attach-data` a ON a.`attach-data` = t.`attach-data`"),
                  "row2:test_data.txt,row2:test_data2.txt,row4:test_data2.txt");
        // Zero for InnoDB too, unlike the import with a primary key: in this case the link is by
        // value only and no constraint is created.
        EXPECT_EQ(scalar(db,
                         "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                         "CONSTRAINT_SCHEMA='" +
                             db.name() + "'"),
                  "0");
    }
}
