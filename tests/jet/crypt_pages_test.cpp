// Encrypted files: each scheme's password check and page decryption, against files Access
// encrypted (their decrypted pages must read, through an independent reader, exactly as that
// reader reads the encrypted file with the password), and the errors for a missing or wrong
// password and for an encryption header we cannot use.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "EncryptedFiles.h"
#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/crypt/PageDecryptor.h"
#include "jet/format/JetError.h"

namespace velunder::jet {
namespace {

namespace fs = std::filesystem;
namespace oracle = ::velunder::test::oracle;
using test::clearHeaderPage;
using test::decryptedFile;
using test::readFileBytes;

constexpr size_t kTdefConstantOffset = 12;  // 1625 in every Jet 4 / ACE table definition

class CryptPages : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velunder-crypt-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every user table, as mdb-reader reads the two files: the original (opened with the
    // password) and ours (plain).
    static void expectSameToMdbReader(const fs::path& original, const std::string& password,
                                      const fs::path& plain) {
        const std::string want = oracle::mdbReaderAllTables(original, password);
        EXPECT_NE(want.find("{\"table\":"), std::string::npos) << original;
        EXPECT_EQ(oracle::mdbReaderAllTables(plain), want) << original;
    }

    fs::path dir_;
};

std::string errorOpening(const std::vector<uint8_t>& header,
                         const std::optional<std::string>& password) {
    try {
        openPageDecryptor(header, password, "secret.accdb");
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

struct EncryptedFile {
    const char* path;  // under the corpus folder
    const char* password;
    const char* scheme;
    bool inCorpus;  // false: used when present, reported when absent
};

// The two files of the corpus are named the other way round: "agileEncrypted" holds RC4
// CryptoAPI, "password" the agile scheme. The others come from the Jackcess project's encryption
// tests, which cover the schemes the corpus lacks.
const EncryptedFile kEncrypted[] = {
    {"ace/passwordV2010.accdb", "password", "agile encryption (AES-256, SHA512)", true},
    {"ace/agileEncryptedV2010.accdb", "password", "RC4 CryptoAPI encryption (128-bit key)", true},
    {"encrypted/db2013-enc.accdb", "1234", "agile encryption (AES-256, SHA512)", false},
    {"encrypted/db2007-enc.accdb", "Test123", "agile encryption (AES-128, SHA1)", false},
    {"encrypted/db2007-oldenc.accdb", "Test123", "RC4 CryptoAPI encryption (40-bit key)", false},
    {"encrypted/db-nonstandard.accdb", "password",
     "standard encryption (AES-256, SHA1, compatibility off)", false},
    {"encrypted/db-enc.mdb", "", "Jet RC4", false},
    {"encrypted/db97-enc.mdb", "", "Jet RC4", false},
};

TEST_F(CryptPages, EncryptedFilesReadAsMdbReaderReadsThem) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    for (const auto& f : kEncrypted) {
        SCOPED_TRACE(f.path);
        const fs::path path = corpus / f.path;
        if (!fs::exists(path)) {
            EXPECT_FALSE(f.inCorpus) << path << " is missing";
            std::cout << "  not in the corpus: " << f.path << "\n";
            continue;
        }
        const std::vector<uint8_t> file = readFileBytes(path);
        const std::optional<std::string> password =
            *f.password ? std::optional<std::string>(f.password) : std::nullopt;
        const auto pages = openPageDecryptor(clearHeaderPage(file), password, f.path);
        ASSERT_TRUE(pages);
        EXPECT_NE(pages->scheme().find(f.scheme), std::string::npos) << pages->scheme();

        const std::vector<uint8_t> plain = test::withPagesThrough(file, *pages);
        // Page 2 is always the catalogue's table definition.
        const size_t ps = test::pageSizeOf(file);
        EXPECT_EQ(plain[2 * ps], 0x02);
        EXPECT_EQ(plain[2 * ps + 1], 0x01);
        if (ps == 4096) {
            EXPECT_EQ(le16(&plain[2 * ps + kTdefConstantOffset]), 1625);
        }
        const fs::path out = dir_ / fs::path(f.path).filename();
        test::writeFileBytes(out, plain);
        expectSameToMdbReader(path, f.password, out);
    }
}

TEST_F(CryptPages, PasswordMissingOrWrong) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name : {"ace/passwordV2010.accdb", "ace/agileEncryptedV2010.accdb"}) {
        SCOPED_TRACE(name);
        const auto header = clearHeaderPage(readFileBytes(corpus / name));
        EXPECT_EQ(errorOpening(header, std::nullopt),
                  "'secret.accdb' is encrypted with a database password; give the password to "
                  "open it");
        // The agile file spends a hundred thousand hash rounds on each try: one wrong password
        // there, more for the other.
        const bool agile = std::string(name).find("passwordV") != std::string::npos;
        for (const char* wrong : {"Password", "", "passwordx", "p\xC3\xA4ssword"}) {
            if (agile && *wrong != 'P') {
                continue;
            }
            EXPECT_EQ(errorOpening(header, std::string(wrong)),
                      "'secret.accdb' is encrypted with a database password, and the password "
                      "given is wrong")
                << wrong;
        }
    }
}

TEST_F(CryptPages, PlainFilesNeedNoDecryption) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name :
         {"ace/readerTestV2010.accdb", "jet4/adox_jet4.mdb", "jet3/testV1997.mdb"}) {
        EXPECT_EQ(openPageDecryptor(clearHeaderPage(readFileBytes(corpus / name)), "x", name),
                  nullptr)
            << name;
    }
}

// Jet's RC4 keys each page with the header's key XOR-ed with the page number. No encrypted Jet
// file is in the corpus, so plain ones are encrypted here (RC4 is its own inverse) and must then
// read through mdb-reader as before.
TEST_F(CryptPages, JetRc4PagesReadAsMdbReaderReadsThem) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    for (const char* name : {"jet4/compIndexTestV2000.mdb", "jet3/compIndexTestV1997.mdb"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = readFileBytes(corpus / name);
        std::vector<uint8_t> header = clearHeaderPage(file);
        const uint8_t key[4] = {0xA7, 0xB7, 0x73, 0xE0};
        for (size_t i = 0; i < 4; ++i) {
            file[test::kEncodingKeyOffset + i] ^= key[i];  // the stored key was zero
            header[test::kEncodingKeyOffset + i] = key[i];
        }
        const auto pages = openPageDecryptor(header, std::nullopt, name);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->scheme(), "Jet RC4 encryption");
        const size_t ps = test::pageSizeOf(file);
        std::vector<uint8_t> encrypted = file;
        for (size_t p = 1; (p + 1) * ps <= file.size(); ++p) {
            pages->decrypt(static_cast<uint32_t>(p), std::span(encrypted.data() + p * ps, ps));
        }
        EXPECT_NE(encrypted[2 * ps], 0x02);
        const fs::path out = dir_ / fs::path(name).filename();
        test::writeFileBytes(out, encrypted);
        expectSameToMdbReader(corpus / name, "", out);
        EXPECT_EQ(decryptedFile(encrypted, std::nullopt, name), readFileBytes(corpus / name));
    }
}

// Damaged or unknown encryption information is refused with a message that says so; nothing is
// read past the page.
TEST_F(CryptPages, DamagedOrUnsupportedEncryptionIsNamed) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto agile = clearHeaderPage(readFileBytes(corpus / "ace/passwordV2010.accdb"));
    const auto rc4 = clearHeaderPage(readFileBytes(corpus / "ace/agileEncryptedV2010.accdb"));
    constexpr size_t kInfo = 0x299;
    const auto replace = [](std::vector<uint8_t> page, const std::string& from,
                            const std::string& to) {
        std::string text(page.begin(), page.end());
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        std::copy(to.begin(), to.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
        return page;
    };
    struct Case {
        std::vector<uint8_t> header;
        const char* expect;
    };
    std::vector<Case> cases;
    {
        auto h = agile;
        h[kInfo] = 0xFF;
        h[kInfo + 1] = 0x7F;
        cases.push_back({h, "the encryption information claims 32767 bytes"});
    }
    {
        auto h = agile;
        h[kInfo + 2] = 1;
        h[kInfo + 4] = 1;
        cases.push_back({h,
                         "binary-document RC4 encryption (version 1.1), which this program "
                         "cannot decrypt"});
    }
    {
        auto h = agile;
        h[kInfo + 4] = 3;
        cases.push_back({h, "extensible Office encryption provider, which this program cannot"});
    }
    cases.push_back({replace(agile, "<keyData", "<keyDat?"), "XML descriptor does not parse"});
    cases.push_back({replace(agile, "spinCount=\"100000\" saltSize=\"16\"",
                             "spinCount=\"99999999\"            "),
                     "a spin count of 99999999"});
    cases.push_back({replace(agile, "ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"DA",
                             "ChainingModeCFB\" hashAlgorithm=\"SHA512\" saltValue=\"DA"),
                     "AES in ChainingModeCFB"});
    cases.push_back(
        {replace(agile, "encryptedKeyValue=\"sSEi", "encryptedKeyValue=\"s!Ei"), "not base64"});
    {
        auto h = rc4;
        h[kInfo + 2 + 12 + 8] = 0x99;  // cipher id
        cases.push_back({h, "cipher id 0x6899"});
    }
    {
        auto h = rc4;
        h[kInfo + 2 + 12 + 16] = 7;  // key bits
        cases.push_back({h, "a key of 7 bits"});
    }
    {
        auto h = rc4;
        h[kInfo] = 40;  // cut inside the verifier
        h[kInfo + 1] = 0;
        cases.push_back({h, "ends inside the"});
    }
    for (const auto& c : cases) {
        const std::string e = errorOpening(c.header, "password");
        EXPECT_NE(e.find("'secret.accdb'"), std::string::npos) << e;
        EXPECT_NE(e.find(c.expect), std::string::npos) << e;
    }
}

}  // namespace
}  // namespace velunder::jet
