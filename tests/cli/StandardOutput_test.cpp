// Output that cannot be written, as on a full disk (/dev/full), is an error: the commands that
// print exit 1 with a message instead of 0 with the output lost.

#include <gtest/gtest.h>

#include "CliRun.h"
#include "TestEnv.h"

using namespace velunder::test;
namespace fs = std::filesystem;

TEST(StandardOutput, AWriteThatFailsIsAnError) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full is absent";
    }
    const std::string nwind = shellQuote((corpus / "jet3/nwind.mdb").string());
    for (const std::string& command : {
             "tables " + nwind,
             "schema " + nwind,
             "export " + nwind + " Shippers",
             "to-mysql --script-only --port 1 --database x --file " + nwind,
         }) {
        RunResult r = run(cli() + " " + command + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 1) << command << "\n" << r.out;
        EXPECT_NE(r.out.find("standard output"), std::string::npos) << command << "\n" << r.out;
    }
}
