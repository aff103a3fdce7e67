// Whether a file asks for a database password, told before it is opened: the window asks for one
// only then, and again after a wrong one. Access 2007 and later lock the pages themselves.

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "adox/DatabasePassword.h"

namespace velunder::adox {
namespace {

TEST(DatabasePassword, AnEncryptedAccess2007FileNeedsItsPassword) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    // Both encrypted sample files have the password "password" (SOURCES.md).
    for (const char* name : {"agileEncryptedV2010.accdb", "passwordV2010.accdb"}) {
        SCOPED_TRACE(name);
        const std::string file = (corpus / "ace" / name).string();
        EXPECT_EQ(checkDatabasePassword(file, ""), DatabasePasswordCheck::Wrong);
        EXPECT_EQ(checkDatabasePassword(file, "Password"), DatabasePasswordCheck::Wrong);
        EXPECT_EQ(checkDatabasePassword(file, "password"), DatabasePasswordCheck::Matches);
    }
    EXPECT_EQ(checkDatabasePassword((corpus / "ace/testV2007.accdb").string(), ""),
              DatabasePasswordCheck::NotProtected);
    EXPECT_EQ(checkDatabasePassword((corpus / "jet4/testV2000.mdb").string(), ""),
              DatabasePasswordCheck::NotProtected);
}

}  // namespace
}  // namespace velunder::adox
