// A tokenizer and a recursive-descent parser for the SELECT a MySQL server keeps as a view's
// definition. Operator precedence follows MySQL's, lowest first: OR, XOR, AND, NOT, comparison,
// |, &, shifts, + -, * / DIV MOD %, ^, unary.

#include <cctype>
#include <set>

#include "access_sql/MySqlSelectSyntax.h"
#include "access_sql/QueryError.h"

namespace velunder::access_sql {

namespace {

// SQL text is first cut into a flat list of these tokens, and the parser then walks the list with
// one index, building a tree of nodes in which each precedence level calls the next tighter one.
// The type keeps a back-quoted name apart from a keyword: `select` in back quotes is Quoted and
// does not match a test for the word select. Syntax the tree has no place for is refused with a
// QueryError that gives the offset, so a caller gets a whole statement or an exception.
struct Token {
    enum class Type { Word, Quoted, String, Number, Symbol, End };
    Type type = Type::End;
    std::string text;  // words lower-cased; quoted names and strings without their quotes
    // Set when the string had a character set introducer. The introducer's own name is dropped;
    // this flag is what remains of it.
    bool charset = false;
    // Byte offset of the token's first character in the SQL, kept for error messages.
    size_t at = 0;
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of 0x80 and above can be where char is signed.
std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

class Tokenizer {
  public:
    explicit Tokenizer(const std::string& s) : s_(s) {}

    // The list ends with exactly one End token, even for empty input, so it is never empty. The
    // parser's peek() and advance() rely on that.
    std::vector<Token> all() {
        std::vector<Token> out;
        while (true) {
            Token t = next();
            out.push_back(t);
            if (t.type == Token::Type::End) {
                return out;
            }
        }
    }

  private:
    [[noreturn]] void fail(const std::string& what, size_t at) const {
        throw QueryError(what + " at offset " + std::to_string(at));
    }

    // Enters with i on the opening quote and leaves it just past the closing one. Callers pass
    // pos_ itself as i, so the tokenizer moves on as a side effect. The start is saved because an
    // unclosed quote is reported where it opened, not at the end of the text.
    std::string quoted(char q, size_t& i) const {
        std::string out;
        const size_t start = i;
        ++i;
        while (true) {
            if (i >= s_.size()) {
                fail("an unclosed quote", start);
            }
            char c = s_[i];
            if (c == q) {
                // A doubled quote stands for one quote character and does not close the text:
                // 'it''s' gives it's. The closing test below may run only after this one.
                if (i + 1 < s_.size() && s_[i + 1] == q) {
                    out += q;
                    i += 2;
                    continue;
                }
                ++i;
                return out;
            }
            // Backslash escapes apply to strings, not to back-quoted names, where a backslash is
            // an ordinary character. A backslash that is the very last character is also taken as
            // ordinary, and the loop then reports the unclosed quote.
            if (c == '\\' && q != '`' && i + 1 < s_.size()) {
                char e = s_[i + 1];
                switch (e) {
                    case 'n':
                        out += '\n';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case '0':
                        out += '\0';
                        break;
                    case 'Z':
                        out += '\x1a';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case '%':
                    case '_':
                        // Kept with its backslash, as MySQL does outside LIKE patterns too.
                        out += '\\';
                        out += e;
                        break;
                    default:
                        out += e;
                }
                i += 2;
                continue;
            }
            out += c;
            ++i;
        }
    }

    // The order of the tests matters: numbers come before symbols because .5 begins with a dot,
    // and words come after quotes and numbers. Each branch leaves pos_ just past the token it
    // returns.
    Token next() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
            ++pos_;
        }
        Token t;
        t.at = pos_;
        // The default type is End, and its offset is the length of the text.
        if (pos_ >= s_.size()) {
            return t;
        }
        const char c = s_[pos_];
        auto u = static_cast<unsigned char>(c);
        if (c == '`') {
            t.type = Token::Type::Quoted;
            t.text = quoted('`', pos_);
            return t;
        }
        if (c == '\'' || c == '"') {
            t.type = Token::Type::String;
            t.text = quoted(c, pos_);
            return t;
        }
        // A dot starts a number only when a digit follows; otherwise, as in a.b, it falls through
        // to the symbols.
        if (std::isdigit(u) || (c == '.' && pos_ + 1 < s_.size() &&
                                std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            size_t i = pos_;
            if (c == '0' && i + 1 < s_.size() && (s_[i + 1] == 'x' || s_[i + 1] == 'b')) {
                fail("a hexadecimal or bit literal", pos_);
            }
            while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
                ++i;
            }
            if (i < s_.size() && s_[i] == '.') {
                ++i;
                while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
                    ++i;
                }
            }
            // The exponent is taken only when at least one digit follows it, after an optional
            // sign. 1e5 and 1e-5 are one number each; in 1e the scan stays on the e, and the test
            // below refuses it.
            if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
                size_t j = i + 1;
                if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) {
                    ++j;
                }
                if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                    i = j;
                    while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
                        ++i;
                    }
                }
            }
            // MySQL allows names that start with digits. Without this refusal, 2nd in a select
            // list would be split and read as the number 2 with the alias nd.
            if (i < s_.size() &&
                (std::isalpha(static_cast<unsigned char>(s_[i])) || s_[i] == '_')) {
                fail("a name that begins with digits", pos_);
            }
            t.type = Token::Type::Number;
            t.text = s_.substr(pos_, i - pos_);
            pos_ = i;
            return t;
        }
        // Bytes of 0x80 and above count as letters, so a multi-byte UTF-8 name stays in one piece.
        if (std::isalpha(u) || c == '_' || c == '$' || u >= 0x80) {
            size_t i = pos_;
            while (i < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '_' ||
                    s_[i] == '$' || static_cast<unsigned char>(s_[i]) >= 0x80)) {
                ++i;
            }
            std::string word = s_.substr(pos_, i - pos_);
            // A character set introducer (_utf8mb4'x') or a hexadecimal string (X'41').
            if (i < s_.size() && s_[i] == '\'') {
                // pos_ jumps to the quote so that quoted() can read the string from there. The
                // offset in t.at still points at the introducer.
                if (word[0] == '_') {
                    pos_ = i;
                    t.type = Token::Type::String;
                    t.text = quoted('\'', pos_);
                    t.charset = true;
                    return t;
                }
                // Without this refusal X'41' in a select list would be read as a column x with the
                // alias 41.
                if (lower(word) == "x" || lower(word) == "b") {
                    fail("a hexadecimal or bit literal", pos_);
                }
            }
            t.type = Token::Type::Word;
            t.text = lower(word);
            pos_ = i;
            return t;
        }
        // Tried in this order before the single characters. <=> has to stand ahead of <=, or a <=>
        // b would be cut into <= and >.
        static const char* twoChar[] = {
            "<=>", "<>", "!=", "<=", ">=", "||", "&&", "<<", ">>", ":="};
        for (const char* op : twoChar) {
            std::string o(op);
            if (s_.compare(pos_, o.size(), o) == 0) {
                t.type = Token::Type::Symbol;
                t.text = o;
                pos_ += o.size();
                return t;
            }
        }
        // Having a token does not mean having a use: symbols such as { or @ are cut here so that
        // the parser can refuse them with its own message.
        if (std::string("=<>+-*/%(),.;!~&|^@?{}").find(c) != std::string::npos) {
            t.type = Token::Type::Symbol;
            t.text = std::string(1, c);
            ++pos_;
            return t;
        }
        fail(std::string("the character '") + c + "'", pos_);
    }

    // A reference, not a copy: the SQL text must outlive the tokenizer. Parser uses a temporary
    // Tokenizer that is finished before its constructor returns.
    const std::string& s_;
    size_t pos_ = 0;
};

class Parser {
  public:
    // The whole text is cut up before any parsing, so a bad character near the end is reported
    // ahead of a grammar error near the start.
    explicit Parser(const std::string& sql) : tokens_(Tokenizer(sql).all()) {}

    // Reads one SELECT or a chain of them joined by UNION. unionAll[i] belongs to the operator
    // between parts[i] and parts[i + 1], so it is one shorter than parts: A UNION ALL B UNION C
    // gives three parts and the flags true, false.
    MyStatement statement() {
        MyStatement st;
        bool lastParenthesised = false;
        while (true) {
            bool paren = false;
            if (isSymbol("(") && isWordAt(1, "select")) {
                advance();
                paren = true;
            }
            st.parts.push_back(select());
            if (paren) {
                expectSymbol(")");
            }
            lastParenthesised = paren;
            if (!isWord("union")) {
                break;
            }
            advance();
            bool all = false;
            if (isWord("all")) {
                advance();
                all = true;
            } else if (isWord("distinct")) {
                advance();
            }
            st.unionAll.push_back(all);
        }
        if (st.parts.size() > 1) {
            // An ORDER BY or LIMIT after the last part belongs to the whole union, whether it
            // was parsed with that part or stands after its parentheses.
            MySelect& last = st.parts.back();
            // In "select a from t union select b from u order by 1 limit 5" the last select() has
            // already taken the ORDER BY and LIMIT, so they are moved up to the union. The resets
            // are needed because an optional that was moved from still counts as holding a value.
            if (!lastParenthesised) {
                st.orderBy = std::move(last.orderBy);
                last.orderBy.clear();
                st.limit = std::move(last.limit);
                st.offset = std::move(last.offset);
                last.limit.reset();
                last.offset.reset();
            } else {
                // The last part's own ORDER BY and LIMIT were read inside its parentheses and stay
                // with it; what follows the closing parenthesis is read here for the union.
                tail(st.orderBy, st.limit, st.offset);
            }
        }
        if (isSymbol(";")) {
            advance();
        }
        // Leftover tokens are an error, so text the grammar did not consume is not silently
        // dropped.
        if (peek().type != Token::Type::End) {
            fail("unexpected text");
        }
        return st;
    }

  private:
    // Looking past the end gives the End token, so callers may look ahead without checking how
    // many tokens remain.
    const Token& peek(size_t ahead = 0) const {
        size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }
    // Does not step past the End token. A loop that skips tokens must therefore test for End
    // itself, or it would run forever.
    void advance() {
        if (pos_ + 1 < tokens_.size()) {
            ++pos_;
        }
    }
    bool isWord(const char* w) const { return isWordAt(0, w); }
    // Word tokens are stored in lower case, so w must be given in lower case to match.
    bool isWordAt(size_t ahead, const char* w) const {
        const Token& t = peek(ahead);
        return t.type == Token::Type::Word && t.text == w;
    }
    bool isSymbol(const char* s) const {
        return peek().type == Token::Type::Symbol && peek().text == s;
    }
    [[noreturn]] void fail(const std::string& what) const {
        const Token& t = peek();
        std::string near = t.type == Token::Type::End ? "the end" : "'" + t.text + "'";
        throw QueryError(what + " at " + near + " (offset " + std::to_string(t.at) + ")");
    }
    void expectWord(const char* w) {
        if (!isWord(w)) {
            fail(std::string("expected ") + w);
        }
        advance();
    }
    void expectSymbol(const char* s) {
        if (!isSymbol(s)) {
            fail(std::string("expected '") + s + "'");
        }
        advance();
    }
    bool acceptWord(const char* w) {
        if (isWord(w)) {
            advance();
            return true;
        }
        return false;
    }
    bool acceptSymbol(const char* s) {
        if (isSymbol(s)) {
            advance();
            return true;
        }
        return false;
    }

    // A name: a quoted name, or a word that is not one of the words that end a clause.
    bool atName() const {
        const Token& t = peek();
        if (t.type == Token::Type::Quoted) {
            return true;
        }
        if (t.type != Token::Type::Word) {
            return false;
        }
        // A bare alias is accepted wherever a name may stand, so each word that can follow an
        // expression or a table has to be here: without "where", "from t where" would make it the
        // alias of t. Words such as date or count are left out and can serve as column names.
        static const std::set<std::string> reserved = {
            "select",        "from",  "where",  "group",   "having",
            "order",         "limit", "union",  "on",      "join",
            "inner",         "left",  "right",  "cross",   "natural",
            "straight_join", "as",    "and",    "or",      "not",
            "xor",           "is",    "in",     "like",    "between",
            "when",          "then",  "else",   "end",     "for",
            "lock",          "into",  "window", "asc",     "desc",
            "offset",        "with",  "using",  "regexp",  "rlike",
            "div",           "mod",   "escape", "collate", "procedure",
            "fetch",         "outer"};
        return reserved.count(t.text) == 0;
    }
    std::string name() {
        if (!atName()) {
            fail("expected a name");
        }
        std::string n = peek().text;
        advance();
        return n;
    }

    // Writes only to the outputs whose clause is present and leaves the others as they were. LIMIT
    // 5, 10 puts the offset first, so it gives offset 5 and limit 10, the same as LIMIT 10 OFFSET
    // 5.
    void tail(std::vector<MyOrder>& order, std::optional<std::string>& limit,
              std::optional<std::string>& offset) {
        if (isWord("order")) {
            advance();
            expectWord("by");
            order = orderList();
        }
        if (acceptWord("limit")) {
            std::string a = number();
            if (acceptSymbol(",")) {
                offset = a;
                limit = number();
            } else {
                limit = a;
                if (acceptWord("offset")) {
                    offset = number();
                }
            }
        }
    }

    // Takes a literal and hands back its text unconverted, so a very large LIMIT does not overflow
    // here.
    std::string number() {
        if (peek().type != Token::Type::Number) {
            fail("expected a number");
        }
        std::string n = peek().text;
        advance();
        return n;
    }

    // Shared by ORDER BY and by the OVER clause of a window function. ASC is consumed but leaves
    // no mark, since it is the default.
    std::vector<MyOrder> orderList() {
        std::vector<MyOrder> out;
        do {
            MyOrder o;
            o.expr = expr();
            if (acceptWord("desc")) {
                o.descending = true;
            } else {
                acceptWord("asc");
            }
            out.push_back(std::move(o));
        } while (acceptSymbol(","));
        return out;
    }

    // Reads the clauses in their fixed order and stops at the first token that is not part of
    // them. What follows, such as UNION, a closing parenthesis or the end, is left for the caller
    // to judge.
    MySelect select() {
        MySelect s;
        expectWord("select");
        // The options may repeat and come in any order. ALL is the default and is only skipped;
        // the others named below are refused rather than ignored.
        while (true) {
            if (acceptWord("distinct") || acceptWord("distinctrow")) {
                s.distinct = true;
            } else if (acceptWord("all")) {
            } else if (peek().type == Token::Type::Word &&
                       (peek().text == "sql_no_cache" || peek().text == "sql_cache" ||
                        peek().text == "straight_join" || peek().text == "high_priority" ||
                        peek().text == "sql_calc_found_rows" || peek().text == "sql_small_result" ||
                        peek().text == "sql_big_result" || peek().text == "sql_buffer_result")) {
                fail("the option " + peek().text);
            } else {
                break;
            }
        }
        do {
            MySelectItem item;
            item.expr = expr();
            if (acceptWord("as")) {
                item.alias = aliasName();
            } else if (atName() || peek().type == Token::Type::String) {
                item.alias = aliasName();
            }
            s.items.push_back(std::move(item));
        } while (acceptSymbol(","));
        if (acceptWord("from")) {
            do {
                s.from.push_back(joined());
            } while (acceptSymbol(","));
        }
        if (acceptWord("where")) {
            s.where = expr();
        }
        if (isWord("group")) {
            advance();
            expectWord("by");
            do {
                s.groupBy.push_back(expr());
                // expr() stops before a direction word, so it is caught here and named in the
                // message.
                if (isWord("asc") || isWord("desc")) {
                    fail("GROUP BY with a direction");
                }
            } while (acceptSymbol(","));
            if (acceptWord("with")) {
                expectWord("rollup");
                s.withRollup = true;
            }
        }
        if (acceptWord("having")) {
            s.having = expr();
        }
        if (isWord("window")) {
            fail("a WINDOW clause");
        }
        tail(s.orderBy, s.limit, s.offset);
        // These words are not table aliases to atName(), which is why they are still unread at
        // this point.
        if (isWord("for") || isWord("lock") || isWord("into") || isWord("procedure")) {
            fail("the clause " + peek().text);
        }
        return s;
    }

    // Aliases in the select list may be written as strings. Tables and derived tables use name()
    // instead, which refuses a string.
    std::string aliasName() {
        if (peek().type == Token::Type::String) {
            std::string n = peek().text;
            advance();
            return n;
        }
        return name();
    }

    // Reads one operand of a join: a subquery in parentheses, a join in parentheses, or a table
    // with an optional database and alias. It does not look for a following JOIN; joined() does
    // that.
    MyFromPtr tableFactor() {
        if (acceptSymbol("(")) {
            if (isWord("select")) {
                auto f = std::make_unique<MyFrom>();
                f->kind = MyFrom::Kind::Derived;
                f->derived = std::make_unique<MySelect>(select());
                if (isWord("union")) {
                    fail("a UNION inside a subquery");
                }
                expectSymbol(")");
                acceptWord("as");
                // The alias of a derived table is required: name() fails when there is none.
                f->alias = name();
                return f;
            }
            // The parentheses leave no node. The inner join is returned as one tree, so in "a join
            // (b join c on x) on y" it becomes the right side and the grouping is kept.
            MyFromPtr inner = joined();
            expectSymbol(")");
            return inner;
        }
        if (isWord("json_table") || isWord("lateral")) {
            fail("a table function");
        }
        auto f = std::make_unique<MyFrom>();
        std::string first = name();
        if (acceptSymbol(".")) {
            f->database = first;
            f->name = name();
        } else {
            f->name = first;
        }
        // Must come before the alias test. These words pass atName(), so in "from t use index (i)"
        // the word use would otherwise become the alias of t.
        if (isWord("partition") || isWord("use") || isWord("force") || isWord("ignore")) {
            fail("a partition or index hint");
        }
        if (acceptWord("as")) {
            f->alias = name();
        } else if (atName()) {
            f->alias = name();
        }
        return f;
    }

    // Builds the tree to the left: "a join b on x join c on y" becomes ((a, b), c). The right side
    // is a single table factor, so a join can stand on the right only when it is in parentheses.
    MyFromPtr joined() {
        MyFromPtr left = tableFactor();
        while (true) {
            std::string type;
            if (isWord("join") || isWord("inner") || isWord("cross") || isWord("straight_join")) {
                type = isWord("cross") ? "cross" : isWord("straight_join") ? "straight" : "inner";
                if (!isWord("join") && !isWord("straight_join")) {
                    advance();
                }
                advance();
                if (type == "straight") {
                    fail("STRAIGHT_JOIN");
                }
            } else if (isWord("left") || isWord("right")) {
                // The type is saved before advancing, because afterwards peek() shows the next
                // word. OUTER is optional and changes nothing.
                type = peek().text;
                advance();
                acceptWord("outer");
                expectWord("join");
            } else if (isWord("natural")) {
                fail("a NATURAL join");
            } else {
                return left;
            }
            auto j = std::make_unique<MyFrom>();
            j->kind = MyFrom::Kind::Join;
            j->left = std::move(left);
            j->right = tableFactor();
            // For MySQL, JOIN, INNER JOIN and CROSS JOIN mean the same, so the condition decides
            // the type: CROSS JOIN with ON is stored as inner, and INNER JOIN without ON as cross.
            // An outer join has no such fallback and needs its ON.
            if (acceptWord("on")) {
                j->on = expr();
                if (type == "cross") {
                    type = "inner";
                }
            } else if (isWord("using")) {
                fail("a join with USING");
            } else if (type == "left" || type == "right") {
                fail("an outer join without ON");
            } else {
                type = "cross";
            }
            j->joinType = type;
            left = std::move(j);
        }
    }

    // ---- expressions ----

    static MyExprPtr make(MyExpr::Kind k) { return std::make_unique<MyExpr>(k); }

    // Callers pass one spelling per operator: || arrives as or, && as and, != as <>, and % as mod.
    // Code that reads the tree need not know the variants.
    static MyExprPtr binary(const std::string& op, MyExprPtr l, MyExprPtr r) {
        auto e = make(MyExpr::Kind::Binary);
        e->name = op;
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    // The entry to the precedence chain, at its loosest level. Callers that must stop before an
    // AND or OR call a tighter level directly.
    MyExprPtr expr() { return orExpr(); }

    // Like the other binary levels, it reads operands from the next tighter level and folds them
    // to the left. "a or b and c" becomes or(a, and(b, c)), because andExpr() has taken b and c
    // before this loop sees them. || is read as OR, MySQL's default meaning, not as concatenation.
    MyExprPtr orExpr() {
        MyExprPtr l = xorExpr();
        while (isWord("or") || isSymbol("||")) {
            advance();
            l = binary("or", std::move(l), xorExpr());
        }
        return l;
    }
    MyExprPtr xorExpr() {
        MyExprPtr l = andExpr();
        while (acceptWord("xor")) {
            l = binary("xor", std::move(l), andExpr());
        }
        return l;
    }
    MyExprPtr andExpr() {
        MyExprPtr l = notExpr();
        while (isWord("and") || isSymbol("&&")) {
            advance();
            l = binary("and", std::move(l), notExpr());
        }
        return l;
    }
    // NOT is looser than a comparison, so "not a = b" becomes NOT (a = b). The recursion lets NOT
    // be repeated.
    MyExprPtr notExpr() {
        if (acceptWord("not")) {
            auto e = make(MyExpr::Kind::Unary);
            e->name = "NOT";
            e->args.push_back(notExpr());
            return e;
        }
        return comparison();
    }

    // Each round wraps what was read so far as the first argument of a new node, so "a = b = c"
    // becomes (a = b) = c and "a = b is null" tests the result of the comparison.
    MyExprPtr comparison() {
        MyExprPtr l = bitOr();
        while (true) {
            if (peek().type == Token::Type::Symbol &&
                (peek().text == "=" || peek().text == "<>" || peek().text == "!=" ||
                 peek().text == "<" || peek().text == ">" || peek().text == "<=" ||
                 peek().text == ">=" || peek().text == "<=>")) {
                std::string op = peek().text == "!=" ? "<>" : peek().text;
                advance();
                if (isWord("any") || isWord("some") || isWord("all")) {
                    fail("a comparison with " + peek().text);
                }
                l = binary(op, std::move(l), bitOr());
                continue;
            }
            if (isWord("is")) {
                advance();
                auto e = make(MyExpr::Kind::IsNull);
                e->negated = acceptWord("not");
                if (acceptWord("null")) {
                    e->name = "null";
                } else if (acceptWord("true")) {
                    e->name = "true";
                } else if (acceptWord("false")) {
                    e->name = "false";
                } else {
                    fail("expected NULL, TRUE or FALSE after IS");
                }
                // l is moved in after the checks above, then replaced by the new node, so the loop
                // can go on from it.
                e->args.push_back(std::move(l));
                l = std::move(e);
                continue;
            }
            bool negated = false;
            // NOT is consumed only when one of these words follows. REGEXP and RLIKE are in the
            // list so that the refusal further down can name the operator.
            if (isWord("not") &&
                (isWordAt(1, "between") || isWordAt(1, "in") || isWordAt(1, "like") ||
                 isWordAt(1, "regexp") || isWordAt(1, "rlike"))) {
                advance();
                negated = true;
            }
            if (acceptWord("between")) {
                auto e = make(MyExpr::Kind::Between);
                e->negated = negated;
                e->args.push_back(std::move(l));
                // The bounds are read with bitOr(), which stops at AND. In "a between 1 and 2 and
                // b" the first AND belongs to BETWEEN, and the second is left for andExpr().
                e->args.push_back(bitOr());
                expectWord("and");
                e->args.push_back(bitOr());
                l = std::move(e);
                continue;
            }
            // args[0] is the value being tested. A list follows it in args, while a subquery goes
            // into select and leaves args with that one entry. An empty list fails, because expr()
            // finds no operand at the closing parenthesis.
            if (acceptWord("in")) {
                auto e = make(MyExpr::Kind::In);
                e->negated = negated;
                e->args.push_back(std::move(l));
                expectSymbol("(");
                if (isWord("select")) {
                    e->select = std::make_unique<MySelect>(subselect());
                } else {
                    do {
                        e->args.push_back(expr());
                    } while (acceptSymbol(","));
                }
                expectSymbol(")");
                l = std::move(e);
                continue;
            }
            if (acceptWord("like")) {
                auto e = binary("like", std::move(l), bitOr());
                e->negated = negated;
                // The escape character becomes a third argument after the value and the pattern,
                // and the flag says that it is there.
                if (acceptWord("escape")) {
                    e->escape = true;
                    e->args.push_back(primary());
                }
                l = std::move(e);
                continue;
            }
            // SOUNDS and MEMBER are not in the reserved set, so without this test a select item
            // would take them as its alias.
            if (isWord("regexp") || isWord("rlike") || isWord("sounds") || isWord("member")) {
                fail("the operator " + peek().text);
            }
            if (negated) {
                fail("expected BETWEEN, IN or LIKE after NOT");
            }
            return l;
        }
    }

    MyExprPtr bitOr() {
        MyExprPtr l = bitAnd();
        while (isSymbol("|")) {
            advance();
            l = binary("|", std::move(l), bitAnd());
        }
        return l;
    }
    MyExprPtr bitAnd() {
        MyExprPtr l = shift();
        while (isSymbol("&")) {
            advance();
            l = binary("&", std::move(l), shift());
        }
        return l;
    }
    // Shifts are looser than + and -: 1 << 2 + 1 is 1 << (2 + 1), which is 8, not 5.
    MyExprPtr shift() {
        MyExprPtr l = additive();
        while (isSymbol("<<") || isSymbol(">>")) {
            std::string op = peek().text;
            advance();
            l = binary(op, std::move(l), additive());
        }
        return l;
    }
    // Folding to the left matters here: 10 - 4 - 3 must become (10 - 4) - 3, which is 3, and not
    // 10 - (4 - 3), which is 9.
    MyExprPtr additive() {
        MyExprPtr l = multiplicative();
        while (isSymbol("+") || isSymbol("-")) {
            std::string op = peek().text;
            advance();
            l = binary(op, std::move(l), multiplicative());
        }
        return l;
    }
    MyExprPtr multiplicative() {
        MyExprPtr l = bitXor();
        while (isSymbol("*") || isSymbol("/") || isSymbol("%") || isWord("div") || isWord("mod")) {
            std::string op = peek().text == "%" ? "mod" : peek().text;
            advance();
            l = binary(op, std::move(l), bitXor());
        }
        return l;
    }
    // In MySQL ^ is exclusive or, not a power, and it is tighter than *: 2 * 3 ^ 1 is 2 * (3 ^ 1),
    // which is 4, while the other grouping would give 7.
    MyExprPtr bitXor() {
        MyExprPtr l = unary();
        while (isSymbol("^")) {
            advance();
            l = binary("^", std::move(l), unary());
        }
        return l;
    }
    // The sign stays a node of its own around the operand, so a Number node holds no sign. ! is
    // stored as NOT like the keyword but binds tighter: "!a = b" is (NOT a) = b, and only the
    // nesting tells the two apart.
    MyExprPtr unary() {
        if (isSymbol("-") || isSymbol("+") || isSymbol("~") || isSymbol("!")) {
            auto e = make(MyExpr::Kind::Unary);
            e->name = peek().text == "!" ? "NOT" : peek().text;
            advance();
            e->args.push_back(unary());
            return e;
        }
        // Tested before primary(), which would take the word for a column name.
        if (isWord("binary")) {
            fail("BINARY");
        }
        MyExprPtr e = primary();
        if (isWord("collate")) {
            fail("COLLATE");
        }
        return e;
    }

    // A subquery is held as a single MySelect, which has no room for a UNION. The closing
    // parenthesis is left to the caller.
    MySelect subselect() {
        MySelect s = select();
        if (isWord("union")) {
            fail("a UNION inside a subquery");
        }
        return s;
    }

    MyExprPtr primary() {
        const Token t = peek();
        switch (t.type) {
            case Token::Type::Number: {
                advance();
                auto e = make(MyExpr::Kind::Number);
                e->text = t.text;
                return e;
            }
            case Token::Type::String: {
                advance();
                auto e = make(MyExpr::Kind::String);
                e->text = t.text;
                e->charsetPrefix = t.charset;
                // Adjacent strings are one string.
                while (peek().type == Token::Type::String && !peek().charset) {
                    e->text += peek().text;
                    advance();
                }
                return e;
            }
            case Token::Type::Symbol:
                if (t.text == "(") {
                    advance();
                    if (isWord("select")) {
                        auto e = make(MyExpr::Kind::Subquery);
                        e->select = std::make_unique<MySelect>(subselect());
                        expectSymbol(")");
                        return e;
                    }
                    // Parentheses around an expression are kept as a node, although the nesting
                    // alone would already hold the grouping.
                    auto e = make(MyExpr::Kind::Paren);
                    e->args.push_back(expr());
                    if (isSymbol(",")) {
                        fail("a row value");
                    }
                    expectSymbol(")");
                    return e;
                }
                if (t.text == "@" || t.text == "?") {
                    fail("a variable or parameter");
                }
                fail("unexpected symbol");
            case Token::Type::Quoted:
                return columnRef();
            case Token::Type::Word:
                return wordExpr();
            case Token::Type::End:
                fail("the statement ends early");
        }
        fail("unexpected text");
    }

    // The parts are in source order, with the column last: column, table.column or
    // database.table.column. An unquoted reserved word is refused in each position, because each
    // part goes through name().
    MyExprPtr columnRef() {
        auto e = make(MyExpr::Kind::Column);
        e->parts.push_back(name());
        while (isSymbol(".")) {
            advance();
            if (isSymbol("*")) {
                fail("a * of one table");
            }
            e->parts.push_back(name());
        }
        if (e->parts.size() > 3) {
            fail("a name of more than three parts");
        }
        return e;
    }

    // These words are not in the reserved set, so they must be tested before columnRef() takes
    // them for columns. The same word in back quotes is a Quoted token and goes straight to
    // columnRef().
    MyExprPtr wordExpr() {
        const std::string w = peek().text;
        if (w == "null") {
            advance();
            return make(MyExpr::Kind::Null);
        }
        if (w == "true" || w == "false") {
            advance();
            auto e = make(MyExpr::Kind::Bool);
            e->text = w == "true" ? "1" : "0";
            return e;
        }
        // The string after the word makes it a literal. Without one, date(x) is read as a call and
        // a bare date as a column.
        if ((w == "date" || w == "timestamp" || w == "time") &&
            peek(1).type == Token::Type::String) {
            advance();
            auto e = make(MyExpr::Kind::Temporal);
            e->name = w;
            e->text = peek().text;
            advance();
            return e;
        }
        if (w == "case") {
            advance();
            return caseExpr();
        }
        if (w == "exists") {
            advance();
            expectSymbol("(");
            auto e = make(MyExpr::Kind::Exists);
            e->select = std::make_unique<MySelect>(subselect());
            expectSymbol(")");
            return e;
        }
        if (w == "interval") {
            advance();
            auto e = make(MyExpr::Kind::Interval);
            e->args.push_back(expr());
            // The unit follows the value: "interval 1 day" gives the argument 1 and the name day.
            e->name = peek().text;
            advance();
            return e;
        }
        // Looking for the parenthesis before falling back to a column lets functions named like
        // reserved words work, such as left(a, 2) or mod(a, 2).
        if (peek(1).type == Token::Type::Symbol && peek(1).text == "(") {
            advance();
            advance();
            return call(w);
        }
        return columnRef();
    }

    // args holds the operand if there is one, then the WHEN and THEN pairs, then the ELSE value if
    // there is one. The flags are needed to read it back: "case x when 1 then 2 end" and "case
    // when x then 1 else 2 end" both have three arguments.
    MyExprPtr caseExpr() {
        auto e = make(MyExpr::Kind::Case);
        if (!isWord("when")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!isWord("when")) {
            fail("expected WHEN");
        }
        while (acceptWord("when")) {
            e->args.push_back(expr());
            expectWord("then");
            e->args.push_back(expr());
        }
        if (acceptWord("else")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectWord("end");
        return e;
    }

    // After "name(".
    MyExprPtr call(const std::string& fn) {
        if (fn == "cast" || fn == "convert") {
            auto e = make(MyExpr::Kind::Cast);
            e->args.push_back(expr());
            if (fn == "convert" && acceptWord("using")) {
                fail("CONVERT ... USING");
            }
            if (!acceptWord("as") && !acceptSymbol(",")) {
                fail("expected AS");
            }
            std::string type;
            // The depth keeps the parenthesis that closes decimal(10,2) from ending the cast. The
            // tokens are joined without spaces, so "signed integer" is stored as signedinteger.
            int depth = 0;
            while (!(depth == 0 && isSymbol(")"))) {
                if (peek().type == Token::Type::End) {
                    fail("the statement ends early");
                }
                if (isSymbol("(")) {
                    ++depth;
                } else if (isSymbol(")")) {
                    --depth;
                }
                type += peek().text;
                advance();
            }
            advance();
            e->name = type;
            return e;
        }
        auto e = make(MyExpr::Kind::Call);
        e->name = fn;
        if (fn == "trim" && (isWord("leading") || isWord("trailing") || isWord("both"))) {
            fail("TRIM with LEADING, TRAILING or BOTH");
        }
        if (!isSymbol(")")) {
            if (acceptWord("distinct")) {
                e->distinct = true;
            }
            // The one place where a * is accepted as an argument, as in count(*). In a select list
            // it reaches primary() and is refused.
            if (isSymbol("*")) {
                advance();
                e->args.push_back(make(MyExpr::Kind::Star));
            } else {
                do {
                    e->args.push_back(expr());
                    if (fn == "substring" && (isWord("from") || isWord("for"))) {
                        fail("SUBSTRING with FROM or FOR");
                    }
                } while (acceptSymbol(","));
            }
            if (isWord("order") || isWord("separator") || isWord("limit")) {
                // Only GROUP_CONCAT and its kin have these; the call is refused by name.
                e->groupConcat = true;
                // Skips to the parenthesis that closes the call without storing what it passes;
                // nested pairs are counted so that an inner one does not end the skip. The test
                // for End is what stops the loop on unclosed text.
                int depth = 0;
                while (!(depth == 0 && isSymbol(")"))) {
                    if (peek().type == Token::Type::End) {
                        fail("the statement ends early");
                    }
                    depth += isSymbol("(") ? 1 : isSymbol(")") ? -1 : 0;
                    advance();
                }
            }
        }
        expectSymbol(")");
        // The ORDER BY items are appended after the function's own arguments, each wrapped in a
        // Paren node whose negated flag means descending. "lag(x, 1) over (order by d desc)" gives
        // x, 1 and a negated Paren around d. An empty OVER () sets only the window flag.
        if (isWord("over")) {
            advance();
            e->window = true;
            expectSymbol("(");
            if (isWord("partition")) {
                fail("a window function with PARTITION BY");
            }
            if (acceptWord("order")) {
                expectWord("by");
                for (MyOrder& o : orderList()) {
                    auto item = make(MyExpr::Kind::Paren);
                    item->negated = o.descending;
                    item->args.push_back(std::move(o.expr));
                    e->args.push_back(std::move(item));
                }
            }
            if (!isSymbol(")")) {
                fail("a window frame");
            }
            advance();
        }
        return e;
    }

    // Not changed after construction, so the references that peek() returns stay valid while
    // parsing goes on.
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

// Each call has its own parser, so calls share no position. Both the tokenizer and the parser
// report failure by throwing QueryError.
MyStatement parseMySqlSelect(const std::string& sql) {
    return Parser(sql).statement();
}

}  // namespace velunder::access_sql
