// copy-mdb keeps what the source's engine meant: text columns that never had an AllowZeroLength
// property (and hold ""), fixed-length text columns, and the database password; and it protects
// a new file with a password from the environment. mdbtools and mdb-reader read every copy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "OracleReaders.h"
#include "ScratchFolder.h"
#include "TestEnv.h"
#include "jet/page/Header.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::test;
namespace fs = std::filesystem;
namespace jet = velunder::jet;

namespace {

std::string q(const fs::path& p) {
    return shellQuote(p.string());
}

// mdb-prop's properties of one column of a table: "Name: value" lines.
std::vector<std::string> mdbProperties(const fs::path& file, const std::string& table,
                                       const std::string& column) {
    std::vector<std::string> props;
    bool inColumn = false;
    for (const auto& l : lines(oracle::mdbTool("mdb-prop", file, shellQuote(table)))) {
        if (l.rfind("name: ", 0) == 0) {
            inColumn = l == "name: " + column;
        } else if (inColumn && !l.empty()) {
            props.push_back(l.substr(l.find_first_not_of('\t')));
        }
    }
    return props;
}

bool hasProperty(const std::vector<std::string>& props, const std::string& name) {
    for (const auto& p : props) {
        if (p.rfind(name + ":", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Our reader, mdb-reader and mdb-json see the same rows in both files.
void expectSameRows(const fs::path& source, const fs::path& copy, const std::string& table) {
    EXPECT_EQ(run(cli() + " export " + q(copy) + " " + shellQuote(table)).out,
              run(cli() + " export " + q(source) + " " + shellQuote(table)).out);
    EXPECT_EQ(oracle::mdbReaderRows(copy, table), oracle::mdbReaderRows(source, table));
    EXPECT_EQ(oracle::mdbJsonRows(copy, table), oracle::mdbJsonRows(source, table));
}

class CopyFaults : public ::testing::TestWithParam<jet::JetVersion> {
  protected:
    std::string targetVersion() const {
        return GetParam() == jet::JetVersion::Jet4 ? "2000" : "97";
    }
    ScratchFolder dir_;
};

}  // namespace

// Files other programs write often have text columns without an AllowZeroLength property; Jet
// takes "" in them. The copy takes it too and adds no property the source lacked.
TEST_P(CopyFaults, TextWithoutAllowZeroLengthKeepsItsEmptyValuesAndNoProperty) {
    VELUNDER_REQUIRE_ORACLE();
    const fs::path source = dir_ / "source.mdb";
    {
        jet::TableDesign t;
        t.name = "T";
        t.columns.resize(3);
        t.columns[0].name = "id";
        t.columns[0].type = jet::ColumnType::Long;
        t.columns[1].name = "name";
        t.columns[1].length = 20;
        t.columns[1].allowZeroLength.reset();
        t.columns[2].name = "notes";
        t.columns[2].type = jet::ColumnType::Memo;
        t.columns[2].allowZeroLength.reset();
        jet::DatabaseWriter w(source, jet::JetVersion::Jet4);
        size_t h = w.createTable(t);
        w.appendRow(h, std::vector<jet::Value>{int32_t(1), std::string(), std::string()});
        w.appendRow(h, std::vector<jet::Value>{int32_t(2), std::string("x"), std::string("y")});
        w.appendRow(h, std::vector<jet::Value>{int32_t(3), jet::Null{}, jet::Null{}});
        w.close();
    }
    ASSERT_FALSE(hasProperty(mdbProperties(source, "T", "name"), "AllowZeroLength"));

    const fs::path copy = dir_ / "copy.mdb";
    RunResult r =
        cliRun("copy-mdb " + q(source) + " " + q(copy) + " --access-version " + targetVersion());
    ASSERT_EQ(r.status, 0) << r.out;
    expectSameRows(source, copy, "T");
    for (const char* column : {"name", "notes"}) {
        auto props = mdbProperties(copy, "T", column);
        EXPECT_FALSE(hasProperty(props, "AllowZeroLength")) << column;
        EXPECT_TRUE(hasProperty(props, "Required")) << column;
    }
    EXPECT_EQ(cliRun("check " + q(copy)).status, 0);
}

// A fixed-length text column (column flag "fixed") stays one: every value takes the full length,
// padded with spaces, in the row's fixed area.
TEST_P(CopyFaults, FixedLengthTextStaysFixedLength) {
    VELUNDER_REQUIRE_ORACLE();
    const fs::path source = dir_ / "source.mdb";
    {
        jet::TableDesign t;
        t.name = "Codes";
        t.columns.resize(3);
        t.columns[0].name = "id";
        t.columns[0].type = jet::ColumnType::Long;
        t.columns[1].name = "code";
        t.columns[1].length = 6;
        t.columns[1].fixedLength = true;
        t.columns[2].name = "label";
        t.columns[2].length = 30;
        jet::IndexDesign ix;
        ix.name = "code";
        ix.columns = {{"code", true}};
        ix.unique = true;
        t.indexes.push_back(ix);
        jet::DatabaseWriter w(source, jet::JetVersion::Jet4);
        size_t h = w.createTable(t);
        w.appendRow(h,
                    std::vector<jet::Value>{int32_t(1), std::string("ab"), std::string("short")});
        w.appendRow(
            h, std::vector<jet::Value>{int32_t(2), std::string("abcdef"), std::string("full")});
        w.appendRow(h, std::vector<jet::Value>{int32_t(3), jet::Null{}, std::string("none")});
        w.appendRow(h, std::vector<jet::Value>{int32_t(4), std::string("Zé"), std::string("é")});
        w.close();
    }
    // The independent readers see the fixture as Access would have made it.
    auto columns = oracle::mdbReaderColumns(source, "Codes");
    ASSERT_EQ(columns.size(), 3u);
    ASSERT_EQ(columns[1]["fixedLength"], true);
    ASSERT_EQ(oracle::mdbReaderRows(source, "Codes")[0]["code"], "ab    ");
    ASSERT_EQ(cliRun("check " + q(source)).status, 0);

    const fs::path copy = dir_ / "copy.mdb";
    RunResult r =
        cliRun("copy-mdb " + q(source) + " " + q(copy) + " --access-version " + targetVersion());
    ASSERT_EQ(r.status, 0) << r.out;
    auto copied = oracle::mdbReaderColumns(copy, "Codes");
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[1]["fixedLength"], true);
    EXPECT_EQ(copied[1]["size"], GetParam() == jet::JetVersion::Jet4 ? 12 : 6);
    EXPECT_EQ(copied[2]["fixedLength"], false);
    expectSameRows(source, copy, "Codes");
    EXPECT_EQ(cliRun("check " + q(copy)).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, CopyFaults,
                         ::testing::Values(jet::JetVersion::Jet4, jet::JetVersion::Jet3),
                         [](const ::testing::TestParamInfo<jet::JetVersion>& info) {
                             return std::string(info.param == jet::JetVersion::Jet4 ? "Access2000"
                                                                                    : "Access97");
                         });

namespace {

// The password area of page 0 as the format stores it (at 0x42, after the header mask is
// taken off): Jet 4 holds 20 UCS-2 units XOR-ed with the integer part of the creation date,
// Jet 3 holds 20 code-page bytes; unused places are zero.
std::vector<uint8_t> storedPasswordArea(std::vector<uint8_t> page0) {
    jet::Header h = jet::parseHeader(page0);
    jet::applyHeaderMask(page0, h.version);
    const bool jet4 = h.version == jet::JetVersion::Jet4;
    std::vector<uint8_t> area(page0.begin() + 0x42, page0.begin() + 0x42 + (jet4 ? 40 : 20));
    if (jet4) {
        uint64_t bits = 0;
        std::memcpy(&bits, page0.data() + 0x72, 8);
        double date = 0;
        std::memcpy(&date, &bits, 8);
        auto mask = static_cast<uint32_t>(static_cast<int32_t>(date));
        for (size_t i = 0; i < area.size(); ++i) {
            area[i] ^= static_cast<uint8_t>(mask >> (8 * (i % 4)));
        }
    }
    return area;
}

// What the area must hold for `password` (ASCII and Latin-1 letters here).
std::vector<uint8_t> expectedPasswordArea(const std::u16string& password, bool jet4) {
    std::vector<uint8_t> area(jet4 ? 40 : 20, 0);
    for (size_t i = 0; i < password.size(); ++i) {
        if (jet4) {
            area[2 * i] = static_cast<uint8_t>(password[i]);
            area[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
        } else {
            area[i] = static_cast<uint8_t>(password[i]);  // code page 1252 = Latin-1 here
        }
    }
    return area;
}

// A copy of a corpus file given a database password, written into its header as the format
// stores it.
fs::path protectedCopy(const fs::path& original, const fs::path& dir, const std::u16string& pwd) {
    std::vector<uint8_t> bytes;
    {
        std::string text = fileText(original);
        bytes.assign(text.begin(), text.end());
    }
    jet::Header h = jet::parseHeader(bytes);
    jet::applyHeaderMask(bytes, h.version);
    const bool jet4 = h.version == jet::JetVersion::Jet4;
    std::vector<uint8_t> area = expectedPasswordArea(pwd, jet4);
    auto mask = static_cast<uint32_t>(static_cast<int32_t>(h.creationDate));
    for (size_t i = 0; i < area.size(); ++i) {
        bytes[0x42 + i] = jet4 ? area[i] ^ static_cast<uint8_t>(mask >> (8 * (i % 4))) : area[i];
    }
    jet::applyHeaderMask(bytes, h.version);
    fs::path file = dir / ("locked-" + original.filename().string());
    writeText(file, std::string(bytes.begin(), bytes.end()));
    return file;
}

std::vector<uint8_t> pageZero(const fs::path& file) {
    std::string text = fileText(file).substr(0, 4096);
    return {text.begin(), text.end()};
}

struct PasswordCase {
    const char* source;
    const char* version;
    const char* table;
};

}  // namespace

// A protected file's copy is protected by the same password, in either version; our reader, and
// the other readers given the password, read it; its header holds the password as Access
// stores it.
TEST(CopyPassword, TheCopyKeepsTheSourcesPassword) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    ScratchFolder dir;
    const std::u16string password = u"S\u00e4cret#1";
    const std::string utf8 =
        "S\xC3\xA4"
        "cret#1";
    for (const PasswordCase& c : {PasswordCase{"jet4/numericV2000.mdb", "2000", "test"},
                                  PasswordCase{"jet3/testV1997.mdb", "97", "Table1"},
                                  PasswordCase{"jet3/testV1997.mdb", "2000", "Table1"},
                                  PasswordCase{"jet4/compIndexTestV2000.mdb", "97", "Table1"}}) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.version);
        const fs::path source = protectedCopy(corpus / c.source, dir.path(), password);
        const std::string withPassword = "VELUNDER_ACCESS_PASSWORD=" + shellQuote(utf8);
        ASSERT_EQ(cliRun("tables " + q(source), withPassword).status, 0);
        const fs::path copy = dir / (std::string("copy-") + c.version + ".mdb");
        fs::remove(copy);
        RunResult r =
            cliRun("copy-mdb " + q(source) + " " + q(copy) + " --access-version " + c.version,
                   "env -u VELUNDER_NEW_ACCESS_PASSWORD " + withPassword);
        ASSERT_EQ(r.status, 0) << r.out;

        RunResult locked = cliRun("tables " + q(copy), "env -u VELUNDER_ACCESS_PASSWORD");
        EXPECT_EQ(locked.status, 1) << locked.out;
        EXPECT_NE(locked.out.find("protected by a database password"), std::string::npos)
            << locked.out;
        RunResult open = cliRun("tables " + q(copy), withPassword);
        EXPECT_EQ(open.status, 0) << open.out;
        EXPECT_EQ(storedPasswordArea(pageZero(copy)),
                  expectedPasswordArea(password, std::string(c.version) == "2000"));
        setenv("VELUNDER_ACCESS_PASSWORD", utf8.c_str(), 1);
        expectSameRows(source, copy, c.table);
        unsetenv("VELUNDER_ACCESS_PASSWORD");
    }
}

// VELUNDER_NEW_ACCESS_PASSWORD sets the copy's password: a new one, or none when empty; a
// password the format cannot hold is refused without being shown and leaves no file.
TEST(CopyPassword, TheEnvironmentSetsTheNewFilesPassword) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    const fs::path plain = corpus / "jet4/numericV2000.mdb";
    const fs::path locked = dir / "locked.mdb";
    ASSERT_EQ(cliRun("copy-mdb " + q(plain) + " " + q(locked),
                     "VELUNDER_NEW_ACCESS_PASSWORD='new pass;1'")
                  .status,
              0);
    EXPECT_EQ(cliRun("tables " + q(locked), "env -u VELUNDER_ACCESS_PASSWORD").status, 1);
    EXPECT_EQ(cliRun("tables " + q(locked), "VELUNDER_ACCESS_PASSWORD='new pass;1'").status, 0);
    EXPECT_EQ(storedPasswordArea(pageZero(locked)), expectedPasswordArea(u"new pass;1", true));

    const fs::path open = dir / "open.mdb";
    ASSERT_EQ(cliRun("copy-mdb " + q(locked) + " " + q(open),
                     "VELUNDER_ACCESS_PASSWORD='new pass;1' VELUNDER_NEW_ACCESS_PASSWORD=")
                  .status,
              0);
    EXPECT_EQ(cliRun("tables " + q(open), "env -u VELUNDER_ACCESS_PASSWORD").status, 0);
    EXPECT_EQ(storedPasswordArea(pageZero(open)), expectedPasswordArea(u"", true));

    for (auto [version, password] : {std::pair{"2000", "twenty-one characters"},
                                     std::pair{"97", "\xE2\x82\xAC\xE4\xB8\xAD"}}) {
        RunResult r = cliRun("copy-mdb " + q(corpus / "jet4/compIndexTestV2000.mdb") + " " +
                                 q(dir / "refused.mdb") + " --access-version " + version,
                             "VELUNDER_NEW_ACCESS_PASSWORD=" + shellQuote(password));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("database password"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(password), std::string::npos) << "the password was shown";
        EXPECT_FALSE(fs::exists(dir / "refused.mdb"));
    }
}
