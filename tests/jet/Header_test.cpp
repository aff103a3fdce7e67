// The header page: version, code page, sort order and date of the real files; formats and
// protections we refuse, each with a message that names them.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestEnv.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"

using namespace velunder::jet;

using velunder::test::readFile;

namespace {

std::string errorOf(const std::vector<uint8_t>& bytes) {
    try {
        parseHeader(bytes);
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Header, RealFilesOfBothVersions) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Header h3 = parseHeader(readFile(corpus / "jet3/nwind.mdb"));
    EXPECT_EQ(h3.version, JetVersion::Jet3);
    EXPECT_EQ(h3.codePage, 1252);
    EXPECT_EQ(h3.sortOrder, 1033);
    EXPECT_FALSE(h3.hasPassword);
    EXPECT_EQ(h3.encryptionKey, 0u);

    Header h4 = parseHeader(readFile(corpus / "jet4/adox_jet4.mdb"));
    EXPECT_EQ(h4.version, JetVersion::Jet4);
    EXPECT_EQ(h4.codePage, 1252);
    EXPECT_EQ(h4.sortOrder, 1033);
    EXPECT_NEAR(h4.creationDate, 42329.9448, 1e-4);
    EXPECT_FALSE(h4.hasPassword);  // the empty password is stored as the date mask
}

TEST(Header, PasswordIsFoundUnderBothMasks) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* file : {"jet3/testV1997.mdb", "jet4/testV2000.mdb"}) {
        auto bytes = readFile(corpus / file);
        Header clear = parseHeader(bytes);
        // Store "Ab1" as the engine would: unmask, write, re-mask.
        applyHeaderMask(bytes, clear.version);
        const char* pwd = "Ab1";
        if (clear.version == JetVersion::Jet3) {
            std::memcpy(&bytes[0x42], pwd, 3);
        } else {
            auto m = static_cast<uint32_t>(static_cast<int32_t>(clear.creationDate));
            for (size_t i = 0; i < 40; ++i) {
                uint8_t plain = (i % 2 == 0 && i / 2 < 3) ? static_cast<uint8_t>(pwd[i / 2]) : 0;
                bytes[0x42 + i] = plain ^ static_cast<uint8_t>(m >> (8 * (i % 4)));
            }
        }
        applyHeaderMask(bytes, clear.version);
        Header h = parseHeader(bytes);
        EXPECT_TRUE(h.hasPassword) << file;
        EXPECT_EQ(h.password, "Ab1") << file;
    }
}

TEST(Header, RefusedFormatsAreNamed) {
    std::vector<uint8_t> base(4096, 0);
    base[1] = 1;
    std::memcpy(&base[4], "Standard Jet DB", 15);

    // An engine name that does not go with the version byte, and an ACE version to come.
    auto mixed = base;
    std::memcpy(&mixed[4], "Standard ACE DB", 15);
    mixed[0x14] = 1;
    EXPECT_NE(errorOf(mixed).find("'Standard ACE DB' version 1"), std::string::npos)
        << errorOf(mixed);
    auto later = mixed;
    later[0x14] = 7;
    EXPECT_NE(errorOf(later).find("'Standard ACE DB' version 7"), std::string::npos)
        << errorOf(later);

    auto future = base;
    future[0x14] = 9;
    EXPECT_NE(errorOf(future).find("version 9"), std::string::npos) << errorOf(future);

    auto text = std::vector<uint8_t>(4096, 'x');
    EXPECT_NE(errorOf(text).find("Standard Jet DB"), std::string::npos);

    EXPECT_NE(errorOf(std::vector<uint8_t>(10, 0)).find("10 bytes"), std::string::npos);
}

// Callers act on the kind, never on the text: a file that is no database, and one of a kind of
// database this engine does not read.
TEST(Header, RefusalsCarryTheirKind) {
    std::vector<uint8_t> jet(4096, 0);
    jet[1] = 1;
    std::memcpy(&jet[4], "Standard Jet DB", 15);
    auto future = jet;
    future[0x14] = 9;
    auto money = jet;
    std::memcpy(&money[4], "MSISAM Database", 15);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        JetErrorKind kind;
    } cases[] = {
        {"ten bytes", std::vector<uint8_t>(10, 0), JetErrorKind::NotAccessFile},
        {"text", std::vector<uint8_t>(4096, 'x'), JetErrorKind::NotAccessFile},
        {"a later version", future, JetErrorKind::Unsupported},
        {"a Money file", money, JetErrorKind::Unsupported},
    };
    for (const auto& c : cases) {
        try {
            parseHeader(c.bytes);
            ADD_FAILURE() << c.what << " is taken";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
        }
    }
}

// Access 2007 and later: one format description per version byte.
TEST(Header, AceVersionsByTheirByte) {
    const std::pair<uint8_t, JetVersion> cases[] = {{2, JetVersion::Ace12},
                                                    {3, JetVersion::Ace14},
                                                    {4, JetVersion::Ace15},
                                                    {5, JetVersion::Ace16},
                                                    {6, JetVersion::Ace17}};
    for (const auto& [code, version] : cases) {
        std::vector<uint8_t> page(4096, 0);
        page[1] = 1;
        std::memcpy(&page[4], "Standard ACE DB", 15);
        page[0x14] = code;
        const Header h = parseHeader(page);
        EXPECT_EQ(h.version, version) << int{code};
        EXPECT_EQ(std::string(h.format().header.signature), "Standard ACE DB");
        EXPECT_TRUE(h.format().has.officeEncryption);
        EXPECT_FALSE(h.hasPassword);  // the Jet password area means nothing here
    }
    EXPECT_FALSE(Format::of(JetVersion::Ace14).has.largeNumberType);
    EXPECT_TRUE(Format::of(JetVersion::Ace16).has.largeNumberType);
    EXPECT_FALSE(Format::of(JetVersion::Ace16).has.extendedDateType);
    EXPECT_TRUE(Format::of(JetVersion::Ace17).has.extendedDateType);
}
