/*
 * Drives a Connection against a live MySQL server and checks the results by asking that server
 * about its own session. Each test configures a fresh Connection, connects it and reads values
 * back through short-lived queries. Settings take effect at connect(), so the tests change them
 * first and then look at which session and database they got. The escaping test compares the
 * program's own literals both with the client library's and with the bytes the server received.
 */
#include "mysql/Connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/MySqlError.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

using namespace velunder::mysql;
using velunder::test::configure;

namespace {

// The statement must yield at least one row, since reading a field past the end throws. The query
// is a local, so it is gone before the caller sends its next statement on the same connection.
std::string selectText(Connection& c, const std::string& sql) {
    ReadOnlyQuery q(c);
    q.setSql(sql);
    q.open();
    return q.field(0).asText();
}

TEST(Connection, RefusedLoginCarriesTheServersMessageAndStaysDisconnected) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s);
    // Appending to the real password gives a wrong one whatever the configured value is, even an
    // empty one.
    c.setPassword(s.password + "-wrong");
    try {
        c.connect();
        FAIL() << "a wrong password was accepted";
    } catch (const MySqlError& e) {
        // 1045 is the server's own access-denied code, so the server was reached and it refused
        // the login.
        EXPECT_EQ(e.errorNumber(), 1045u);
        EXPECT_NE(e.message().find("Access denied for user '" + s.user + "'"), std::string::npos)
            << e.message();
        EXPECT_STREQ(e.className(), "EMySqlError");
    }
    EXPECT_FALSE(c.connected());
}

TEST(Connection, UnknownDatabaseAndClosedPortAreRefused) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s, "vt_no_such_database_here");
    try {
        c.connect();
        FAIL();
    } catch (const MySqlError& e) {
        EXPECT_EQ(e.errorNumber(), 1049u) << e.message();
    }
    EXPECT_FALSE(c.connected());

    configure(c, s);
    c.setPort(1);  // nothing listens there
    EXPECT_THROW(c.connect(), MySqlError);
    EXPECT_FALSE(c.connected());
}

TEST(Connection, ConnectWhileConnectedKeepsTheOpenConnection) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s, "mysql");
    c.connect();
    // The server gives each session its own id: the same id later means the session was kept, a
    // different one means a new login.
    std::string id = selectText(c, "SELECT CONNECTION_ID()");

    // Settings changed while connected wait for the next connect.
    c.setDatabase("information_schema");
    // With this password a hidden second login would throw, so the next connect() passes only if
    // it leaves the open session alone.
    c.setPassword("wrong");
    c.connect();
    EXPECT_EQ(selectText(c, "SELECT CONNECTION_ID()"), id);
    EXPECT_EQ(selectText(c, "SELECT DATABASE()"), "mysql");

    c.disconnect();
    EXPECT_FALSE(c.connected());
    // The wrong password would count from here on, so it has to be put right. The database name
    // set above is still pending and is picked up by this connect.
    c.setPassword(s.password);
    c.connect();
    EXPECT_NE(selectText(c, "SELECT CONNECTION_ID()"), id);
    EXPECT_EQ(selectText(c, "SELECT DATABASE()"), "information_schema");
}

TEST(Connection, TalksUtf8mb4WithAutoCommitOn) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s);
    c.connect();
    EXPECT_EQ(selectText(c, "SELECT @@character_set_client"), "utf8mb4");
    EXPECT_EQ(selectText(c, "SELECT @@autocommit"), "1");
    // A character outside the Basic Multilingual Plane survives the round trip.
    EXPECT_EQ(selectText(c, "SELECT 'K\xC3\xA4se \xF0\x9F\x98\x80'"),
              "K\xC3\xA4se \xF0\x9F\x98\x80");
}

// Literals escaped without the client library read back byte for byte, in the default mode and
// under NO_BACKSLASH_ESCAPES, where a backslash is an ordinary character; texts are escaped as
// the library escapes them.
TEST(Connection, StringLiteralsReadBackExactlyInEitherEscapeMode) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s);
    c.connect();
    // The lone NUL needs its explicit length, or the string would be empty. The third text is
    // split before the d because \x1A would otherwise take it as another hex digit.
    const std::vector<std::string> texts = {
        "",
        std::string("\0", 1),
        "a\nb\rc\x1A"
        "d",
        "\\",
        "ends in \\",
        "it's \\' \"q\" '' \\\\",
        "\xE6\x97\xA5\xE6\x9C\xAC \\ ' \xF0\x9F\x98\x80 %_",
    };
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        c.execute(std::string("SET SESSION sql_mode = '") + mode + "'");
        // The flag has to follow a mode changed on the open session, because appendStringLiteral
        // below depends on it.
        EXPECT_EQ(c.noBackslashEscapes(), *mode != '\0');
        for (const std::string& text : texts) {
            std::string ours;
            appendStringLiteral(ours, text, c.noBackslashEscapes());
            std::string library = "'";
            c.appendEscaped(library, text);
            library += "'";
            EXPECT_EQ(ours, library);
            std::string hex;
            // Hex keeps character set conversion out of the comparison. A backslash, 0x5C, gives 5
            // and 12, so "5C"; unsigned char keeps bytes from 0x80 up from giving a negative
            // index.
            for (unsigned char ch : text) {
                hex += "0123456789ABCDEF"[ch >> 4];
                hex += "0123456789ABCDEF"[ch & 15];
            }
            EXPECT_EQ(selectText(c, "SELECT HEX(" + ours + ")"), hex) << ours;
        }
        // Bytes that are no UTF-8 (lead bytes before a quote and a backslash, 0xFF, NUL) come
        // back unchanged from a binary literal.
        std::string bytes = "_binary";
        appendStringLiteral(bytes, std::string("\xC3'\xE2\\\xFF\0\x80", 7), c.noBackslashEscapes());
        EXPECT_EQ(selectText(c, "SELECT HEX(" + bytes + ")"), "C327E25CFF0080") << bytes;
    }
}

TEST(Connection, UnixSocketIsUsedWhenGiven) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    if (s.socket.empty()) {
        GTEST_SKIP() << "the test server has no socket";
    }
    Connection c;
    configure(c, s);
    // On Unix the client library takes this host name as a request for the socket instead of TCP.
    c.setHostName("localhost");
    c.setPort(1);  // ignored on a socket
    c.setSocket(s.socket);
    c.connect();
    EXPECT_EQ(selectText(c, "SELECT 1"), "1");
}

TEST(Connection, DisconnectClosesItsOpenQueries) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    Connection c;
    configure(c, s, "mysql");
    c.connect();
    ReadOnlyQuery buffered(c);
    buffered.setSql("SELECT 1 UNION SELECT 2");
    buffered.open();
    ReadOnlyQuery streamed(c);
    streamed.setFetchMode(FetchMode::Streaming);
    // Far more rows than are read here, so disconnect() meets a result that is still under way.
    streamed.setSql("SELECT seq FROM seq_1_to_100000");
    streamed.open();

    c.disconnect();
    EXPECT_FALSE(buffered.active());
    EXPECT_FALSE(streamed.active());
    EXPECT_THROW(c.execute("SELECT 1"), MySqlError);
}

}  // namespace
