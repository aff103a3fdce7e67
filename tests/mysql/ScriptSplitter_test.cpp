/*
 * Checks on plain text, without a server, where splitScript cuts a script. A semicolon ends a
 * statement only outside quotes and comments, and is itself dropped. Pieces holding nothing but
 * blanks or ordinary comments are left out, as is whatever follows the last delimiter.
 */
#include "mysql/ScriptSplitter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using velunder::mysql::splitScript;

namespace {

// The label is shown on failure and also becomes the test's name, so it must be unique and not
// empty.
struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> statements;
};

class SplitScript : public testing::TestWithParam<Case> {};

TEST_P(SplitScript, CutsAtDelimiterTokensOnly) {
    EXPECT_EQ(splitScript(GetParam().script), GetParam().statements) << GetParam().what;
}

// The scripts are C++ literals, so "'a\\';b';c;" is really 'a\';b';c; where the backslash keeps
// the string open up to the quote after b. In back quotes the same backslash is plain text, and
// the name closes at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScript,
    testing::Values(
        Case{"plain, with what precedes kept", "a;\r\n b;", {"a", "\r\n b"}},
        Case{"last piece without delimiter is not run", "a; b", {"a"}},
        Case{"no delimiter at all", "select 1", {}},
        Case{"two delimiters in a row", "a;;b;", {"a", "b"}},
        Case{"blanks between delimiters are no statement", "a; ;", {"a"}},
        Case{"a comment alone is no statement", "a;\r\n-- note;\r\n;b;", {"a", "b"}},
        Case{"executable comment is a statement", "/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
        Case{"single-quoted default", "x default 'a;b';y;", {"x default 'a;b'", "y"}},
        Case{"double-quoted string", "x \"a;b\";", {"x \"a;b\""}},
        Case{"back-quoted name", "create table `t;1`(a int);", {"create table `t;1`(a int)"}},
        Case{"doubled backtick", "`a``;b`;c;", {"`a``;b`", "c"}},
        Case{"doubled single quote", "'it''s;';c;", {"'it''s;'", "c"}},
        Case{"backslash-escaped quote", "'a\\';b';c;", {"'a\\';b'", "c"}},
        Case{"escaped backslash ends the string", "'a\\\\';b;", {"'a\\\\'", "b"}},
        Case{"backslash is no escape in a name", "`a\\`;b;", {"`a\\`", "b"}},
        Case{"dash-dash-blank comment", "a -- c;d\nb;", {"a -- c;d\nb"}},
        Case{"dash-dash-tab comment", "a --\tc;d\nb;", {"a --\tc;d\nb"}},
        Case{"dash-dash without blank is arithmetic", "select 1--1;b;", {"select 1--1", "b"}},
        Case{"dash-dash then delimiter", "select 1--;b;", {"select 1--", "b"}},
        Case{"hash comment", "a # c;d\nb;", {"a # c;d\nb"}},
        Case{"block comment", "a /* c;d */ b;", {"a /* c;d */ b"}},
        Case{"quote inside a comment opens nothing", "a -- it's\nb;c;", {"a -- it's\nb", "c"}},
        Case{"comment inside a string is text", "'--';'/*';b;", {"'--'", "'/*'", "b"}},
        Case{"unclosed string swallows the rest", "a;'b;c;", {"a"}},
        Case{"unclosed comment swallows the rest", "a;/* b;c;", {"a"}}),
    [](const testing::TestParamInfo<Case>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "two delimiters in a
        // row" becomes two_delimiters_in_a_row. Labels that differ only in punctuation would
        // collide.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
