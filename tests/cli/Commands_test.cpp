// The read commands as a user meets them: exit status 0/1/2, messages on stderr, the password
// taken from VELUNDER_ACCESS_PASSWORD only, and `check` telling a damaged file from a sound one.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "TestEnv.h"
#include "jet/page/Header.h"

using namespace velunder::test;

using velunder::test::readFile;

namespace {

// Owns a fresh directory for the length of a scope. The destructor removes it with its contents,
// also when a failed ASSERT leaves the test early.
class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velunder-cli-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before a command opens it.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

TEST(Commands, ExitStatusAndMessages) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const std::string nwind = shellQuote((corpus / "jet3/nwind.mdb").string());

    RunResult tables = run(cli() + " tables " + nwind);
    EXPECT_EQ(tables.status, 0);
    EXPECT_EQ(lines(tables.out).size(), 9u);

    RunResult missing = cliRun("tables /nonexistent/x.mdb");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("EJetError--cannot open /nonexistent/x.mdb"), std::string::npos)
        << missing.out;

    RunResult noTable = cliRun("export " + nwind + " NoSuchTable");
    EXPECT_EQ(noTable.status, 1);
    EXPECT_NE(noTable.out.find("no table named 'NoSuchTable'"), std::string::npos) << noTable.out;

    // Missing arguments give status 2, whereas a well-formed command that fails, as the two above,
    // gives 1.
    EXPECT_EQ(cliRun("export " + nwind).status, 2);
    EXPECT_EQ(cliRun("tables").status, 2);

    RunResult schema = run(cli() + " schema " + nwind);
    ASSERT_EQ(schema.status, 0);
    auto j = nlohmann::json::parse(schema.out);
    EXPECT_EQ(j["format"]["version"], "Jet3");
    EXPECT_EQ(j["tables"].size(), 9u);
    EXPECT_EQ(j["queries"].size(), 22u);

    // Non-ASCII table names work as arguments.
    RunResult umlaut = run(cli() + " export " + nwind + " 'Umsätze' | head -1");
    // A pipeline reports the status of its last command, here head, so it is the brace of a JSON
    // row that shows the export produced something.
    EXPECT_EQ(umlaut.status, 0);
    EXPECT_NE(umlaut.out.find('{'), std::string::npos);
}

TEST(Commands, PasswordComesFromTheEnvironment) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    TempDir dir;
    auto bytes = readFile(corpus / "jet4/testV2000.mdb");
    velunder::jet::Header h = velunder::jet::parseHeader(bytes);
    // The header is masked on disk. The mask comes off here so that the password field can be
    // written in plain terms, and the same call after the loop puts it back.
    velunder::jet::applyHeaderMask(bytes, h.version);
    // The whole days of the creation date form a four-byte mask over the password. Going through
    // int32_t keeps a negative date defined, which a direct conversion to unsigned would not.
    auto mask = static_cast<uint32_t>(static_cast<int32_t>(h.creationDate));
    const std::string pwd = "Pa$s";
    for (size_t i = 0; i < 40; ++i) {
        // The field is 40 bytes, two per character with the low byte first: i = 0 takes 'P', i = 2
        // takes 'a', odd positions and those from 8 on are zero. With a date of 36000 (0x8CA0),
        // byte 0 becomes 0x50 ^ 0xA0 = 0xF0.
        uint8_t plain = (i % 2 == 0 && i / 2 < pwd.size()) ? static_cast<uint8_t>(pwd[i / 2]) : 0;
        bytes[0x42 + i] = plain ^ static_cast<uint8_t>(mask >> (8 * (i % 4)));
    }
    velunder::jet::applyHeaderMask(bytes, h.version);
    const auto file = dir.path() / "locked.mdb";
    writeFile(file, bytes);
    const std::string f = shellQuote(file.string());

    RunResult without = cliRun("tables " + f, "env -u VELUNDER_ACCESS_PASSWORD");
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.out.find("VELUNDER_ACCESS_PASSWORD"), std::string::npos) << without.out;
    RunResult wrong = cliRun("tables " + f, "VELUNDER_ACCESS_PASSWORD=nope");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("wrong"), std::string::npos) << wrong.out;
    // The single quotes keep the shell from expanding $s inside the password.
    RunResult right = cliRun("tables " + f, "VELUNDER_ACCESS_PASSWORD='Pa$s'");
    EXPECT_EQ(right.status, 0) << right.out;
    EXPECT_EQ(right.out, "Table1\nTable2\nTable3\nTable4\n");
}

TEST(Commands, CheckPassesSoundFilesAndFailsDamagedOnes) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const auto& f : corpusFiles(corpus)) {
        RunResult r = cliRun("check " + shellQuote(f.string()));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("consistent"), std::string::npos);
    }

    // A data page of Table1 given to another table: the owned map now claims a page that is
    // not the table's, and its rows disappear from the count.
    TempDir dir;
    auto bytes = readFile(corpus / "jet4/testV2000.mdb");
    nlohmann::json schema = nlohmann::json::parse(
        run(cli() + " schema " + shellQuote((corpus / "jet4/testV2000.mdb").string())).out);
    // Taken from the schema output, so the test does not depend on a fixed page number.
    uint32_t tdef = schema["tables"][0]["definitionPage"];
    bool moved = false;
    for (size_t p = 3; p < bytes.size() / 4096 && !moved; ++p) {
        uint8_t* pg = &bytes[p * 4096];
        // Byte 0 is the page type, and bytes 4 to 7 hold the owner's definition page, low byte
        // first. The three zero bytes complete the comparison of that four-byte number.
        if (pg[0] == 1 && pg[4] == tdef && pg[5] == 0 && pg[6] == 0 && pg[7] == 0) {
            // Only the page's own owner field changes. The table's owned-pages map still lists the
            // page, and that contradiction is what check has to report.
            pg[4] = static_cast<uint8_t>(tdef + 1);
            moved = true;
        }
    }
    // Without a changed page the file would still be sound, and the expectations below would say
    // nothing about damage.
    ASSERT_TRUE(moved);
    const auto file = dir.path() / "damaged.mdb";
    writeFile(file, bytes);
    RunResult r = cliRun("check " + shellQuote(file.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("owned-pages map claims page"), std::string::npos) << r.out;
}
