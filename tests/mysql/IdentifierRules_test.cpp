// The names the program checks before writing them into a statement, held against the server:
// each name the rules refuse, the server refuses too, and the legal name made of it, it takes.

#include <gtest/gtest.h>

#include <string>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/IdentifierRules.h"
#include "mysql/Quote.h"

namespace velunder::mysql {
namespace {

TEST(IdentifierRules, NamesTheServerRefusesAreFoundAndMadeLegal) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    test::ScratchDatabase db(server, "_names");
    Connection& c = db.admin();
    c.execute("USE " + db.quoted());
    const std::string longName(65, 'x');
    const struct {
        std::string name;
        std::string problem;
        std::string legal;
    } cases[] = {
        {"fk ", "ends in a blank", "fk"},
        {"fk  ", "ends in a blank", "fk"},
        {std::string("fk\0", 3), "holds a NUL", "fk"},
        {std::string("a\0b", 3), "holds a NUL", "ab"},
        {"", "is empty", "unnamed"},
        {"   ", "ends in a blank", "unnamed"},
        {longName, "longer than MySQL's 64 characters", std::string(64, 'x')},
        {std::string(63, 'x') + " y", "longer than", std::string(63, 'x')},
        {"smile \xF0\x9F\x98\x80", "outside the Basic Multilingual Plane", "smile _"},
        {"bad \xFF", "is not UTF-8", "bad _"},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(n));
        EXPECT_NE(identifierProblem(k.name).find(k.problem), std::string::npos)
            << identifierProblem(k.name);
        EXPECT_THROW(c.execute("CREATE TABLE " + quoteIdentifier(k.name) + " (x INT)"),
                     std::exception);
        EXPECT_EQ(legalIdentifier(k.name), k.legal);
        EXPECT_EQ(identifierProblem(legalIdentifier(k.name)), "");
        // Made unique with a suffix, still within the limit.
        const std::string numbered = legalIdentifier(k.name, "_" + std::to_string(++n));
        EXPECT_EQ(identifierProblem(numbered), "") << numbered;
        c.execute("CREATE TABLE " + quoteIdentifier(numbered) + " (x INT)");
    }
    // What the server takes, the rules take: blanks inside and in front, dots, digits, 64
    // characters of two bytes each.
    std::string wide;
    for (int i = 0; i < 64; ++i) {
        wide += "\xC3\xA9";
    }
    for (const std::string& ok : {std::string(" lead"), std::string("1.2.3"), std::string("a b"),
                                  std::string("123"), wide}) {
        EXPECT_EQ(identifierProblem(ok), "") << ok;
        c.execute("CREATE TABLE " + quoteIdentifier(ok) + " (x INT)");
    }
}

}  // namespace
}  // namespace velunder::mysql
