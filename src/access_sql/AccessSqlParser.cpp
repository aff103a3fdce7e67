// Reads Access SQL: a lexer for its tokens (bracketed names, "" and '' strings, #dates#) and a
// recursive-descent parser with the operator precedence of Access expressions.

#include <cctype>
#include <set>

#include "access_sql/AccessSqlSyntax.h"
#include "access_sql/QueryError.h"
#include "common/AsciiCase.h"

namespace velunder::access_sql {

namespace {

// One lexical unit of the statement. A default-constructed token has the kind End, which is how
// tokenize() makes its closing marker. `pos` is a zero-based offset into the source; the error
// messages add 1 to it.
struct Token {
    enum class Kind { Word, Bracket, String, Number, Date, Symbol, End };
    Kind kind = Kind::End;
    std::string text;  // a word as written, a name without brackets, a string unquoted
    size_t pos = 0;
};

// Bytes from 0x80 up count as letters, so a name with multi-byte UTF-8 characters stays in one
// piece. The cast to unsigned char comes first because std::isalnum is undefined for negative
// values. Digits pass here too, but tokenize() tests for a number before it tests for a word, so
// no Word token begins with a digit.
bool wordChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_' || c == '$';
}

// Each pass of the loop either skips one blank or takes one token and leaves `i` just behind it.
// The first character selects the branch, and the order of the branches matters because digits are
// word characters as well. The result ends with an End token even for blank input, and
// Parser::at() depends on that.
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    // The branches search ahead with their own variables and move `i` only when the token is
    // complete, so the position reported here is the one-based start of the faulty token, not the
    // place where the search gave up.
    auto fail = [&](const std::string& why) {
        return QueryError(why + " at character " + std::to_string(i + 1));
    };
    while (i < s.size()) {
        char c = s[i];
        // A NUL character separates tokens just as a blank does.
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == '[') {
            // A bracketed name runs to the first ] and has no escape form. Blanks, keywords and
            // punctuation inside it lose their meaning, which is what lets [Order Details] be one
            // name.
            size_t end = s.find(']', i + 1);
            if (end == std::string::npos) {
                throw fail("a [ without its ]");
            }
            t.kind = Token::Kind::Bracket;
            t.text = s.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            t.kind = Token::Kind::String;
            size_t j = i + 1;
            while (true) {
                if (j >= s.size()) {
                    throw fail("a string without its closing quote");
                }
                // A doubled quote stands for one quote in the text, so 'it''s' yields it's. Only
                // the quote character that opened the string counts; the other one is ordinary
                // text, as in "it's".
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        t.text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += s[j++];
            }
            i = j + 1;
        } else if (c == '#') {
            // The text between the marks is kept as written and is not checked to be a date here.
            size_t end = s.find('#', i + 1);
            if (end == std::string::npos) {
                throw fail("a # date without its closing #");
            }
            t.kind = Token::Kind::Date;
            t.text = s.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() &&
                    std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            t.kind = Token::Kind::Number;
            size_t j = i;
            while (j < s.size() &&
                   (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) {
                ++j;
            }
            // An exponent belongs to the number only if a digit follows the e and its optional
            // sign. 1e5 and 2.5E-3 are each one token, while in 1e the number ends after the 1 and
            // e becomes a word of its own.
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
                    ++k;
                }
                if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
                    j = k;
                    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                        ++j;
                    }
                }
            }
            t.text = s.substr(i, j - i);
            i = j;
        } else if (wordChar(c)) {
            t.kind = Token::Kind::Word;
            size_t j = i;
            while (j < s.size() && wordChar(s[j])) {
                ++j;
            }
            t.text = s.substr(i, j - i);
            i = j;
        } else {
            t.kind = Token::Kind::Symbol;
            // The two-character operators are tried first, since otherwise <= would be split into
            // < and =. At the last character substr() returns a single character, which matches
            // none of the three.
            std::string two = s.substr(i, 2);
            if (two == "<>" || two == "<=" || two == ">=") {
                t.text = two;
                i += 2;
            } else if (std::string("(),.!;*+-/\\^&=<>").find(c) != std::string::npos) {
                t.text = std::string(1, c);
                ++i;
            } else {
                throw fail(std::string("the character '") + c + "'");
            }
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = s.size();
    out.push_back(end);
    return out;
}

// Words that end an expression or a name list; never taken as an alias.
bool clauseWord(const std::string& u) {
    static const std::set<std::string> words = {
        "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INNER",     "LEFT",   "RIGHT",
        "JOIN", "ON",    "AS",    "IN",     "PIVOT", "WITH",  "INTO",      "SELECT", "OUTER",
        "AND",  "OR",    "NOT",   "BY",     "ASC",   "DESC",  "TRANSFORM", "SET",    "VALUES"};
    return words.count(u) > 0;
}

// Recursive descent over the finished token list. Each method starts at `p_`, consumes what
// belongs to its construct and leaves `p_` on the first token that does not. The accept methods
// advance only on a match, while the expect methods throw when there is none. A thrown QueryError
// abandons the whole parse, so no method repairs its state after an error.
class Parser {
  public:
    explicit Parser(const std::string& sql) : toks_(tokenize(sql)) {}

    // Reads the optional PARAMETERS and TRANSFORM prefixes, then the SELECT parts joined by UNION,
    // then an optional semicolon. Nothing may follow, so a leftover word is reported instead of
    // being dropped silently.
    Statement statement() {
        Statement st;
        if (isWord("PARAMETERS")) {
            st.parameters = true;
            // The declarations are skipped up to their semicolon and only the flag remembers them.
            // A semicolon inside a bracketed name does not end the loop, because it is part of a
            // Bracket token.
            while (!isSymbol(";")) {
                if (at().kind == Token::Kind::End) {
                    throw error("PARAMETERS without its closing ;");
                }
                ++p_;
            }
            ++p_;
        }
        if (acceptWord("TRANSFORM")) {
            st.transform = true;
            // The value expression of the crosstab is parsed to check it and to move past it, but
            // the tree is discarded.
            expression();
        }
        // The statement is passed along so that select() can record a PIVOT clause on it.
        st.parts.push_back(select(st));
        while (acceptWord("UNION")) {
            // One flag is stored before each further part, so `unionAll` stays one element shorter
            // than `parts`. For A UNION ALL B UNION C it holds true, false.
            st.unionAll.push_back(acceptWord("ALL"));
            st.parts.push_back(select(st));
        }
        // The last part's ORDER BY orders the whole union.
        if (st.parts.size() > 1) {
            // The parser of the last SELECT has already taken the ORDER BY as its own, so it is
            // moved up here and cleared there. A statement with a single part keeps the order in
            // that part, and `st.orderBy` stays empty.
            st.orderBy = std::move(st.parts.back().orderBy);
            st.parts.back().orderBy.clear();
        }
        acceptSymbol(";");
        if (at().kind != Token::Kind::End) {
            throw error("text after the end of the statement");
        }
        return st;
    }

  private:
    // The index is capped at the last token, so looking ahead beyond the text yields End instead
    // of reading past the vector.
    const Token& at(size_t ahead = 0) const {
        size_t i = std::min(p_ + ahead, toks_.size() - 1);
        return toks_[i];
    }
    // The token is upper-cased before the comparison, so `w` must be given in upper case. Only
    // Word tokens can match, which means a bracketed [SELECT] is never taken for the keyword.
    bool isWord(const char* w, size_t ahead = 0) const {
        return at(ahead).kind == Token::Kind::Word && asciiUpperCase(at(ahead).text) == w;
    }
    bool isSymbol(const char* s, size_t ahead = 0) const {
        return at(ahead).kind == Token::Kind::Symbol && at(ahead).text == s;
    }
    bool acceptWord(const char* w) {
        if (isWord(w)) {
            ++p_;
            return true;
        }
        return false;
    }
    bool acceptSymbol(const char* s) {
        if (isSymbol(s)) {
            ++p_;
            return true;
        }
        return false;
    }
    // Describes the token at `p_`, so it must be called before that token is consumed for the
    // message to point at the right place.
    QueryError error(const std::string& what) const {
        std::string near = at().kind == Token::Kind::End ? "the end" : "'" + at().text + "'";
        return QueryError(what + " at character " + std::to_string(at().pos + 1) + " (near " +
                          near + ")");
    }
    void expectWord(const char* w) {
        if (!acceptWord(w)) {
            throw error(std::string("expected ") + w);
        }
    }
    void expectSymbol(const char* s) {
        if (!acceptSymbol(s)) {
            throw error(std::string("expected ") + s);
        }
    }
    // A name: a word that is no keyword of a clause, or a bracketed name.
    bool atName() const {
        return at().kind == Token::Kind::Bracket ||
               (at().kind == Token::Kind::Word && !clauseWord(asciiUpperCase(at().text)));
    }
    // Returns the text without brackets, so the caller can no longer tell whether the name was
    // bracketed. A keyword of a clause is accepted as a name only in brackets.
    std::string name() {
        if (!atName()) {
            throw error("expected a name");
        }
        return toks_[p_++].text;
    }

    // Parses one SELECT with its clauses in their fixed order, each optional after the column
    // list. Any number of enclosing parentheses is peeled off by recursion and leaves no trace in
    // the result. `st` is the statement that receives the PIVOT flag; callers that parse a nested
    // SELECT pass a temporary one, so the flag does not reach the outer statement.
    SelectStmt select(Statement& st) {
        if (acceptSymbol("(")) {
            SelectStmt inner = select(st);
            expectSymbol(")");
            return inner;
        }
        expectWord("SELECT");
        SelectStmt s;
        if (acceptWord("DISTINCT")) {
            s.distinct = true;
        } else if (acceptWord("DISTINCTROW")) {
            s.distinctRow = true;
        } else {
            // ALL is the default behaviour, so it is consumed and not recorded.
            acceptWord("ALL");
        }
        if (acceptWord("TOP")) {
            if (at().kind != Token::Kind::Number) {
                throw error("expected the number of rows after TOP");
            }
            // The row count stays text, exactly as the lexer found it.
            s.top = toks_[p_++].text;
            s.topPercent = acceptWord("PERCENT");
        }
        do {
            SelectItem item;
            item.expr = expression();
            // A column alias needs its AS, unlike a table alias in fromPrimary(). In SELECT a b
            // the word b is left over and later fails as text after the end.
            if (acceptWord("AS")) {
                item.alias = name();
            }
            s.items.push_back(std::move(item));
        } while (acceptSymbol(","));
        if (acceptWord("INTO")) {
            s.into = true;
            // The name of the new table is consumed but not kept; the tree only tells that there
            // was an INTO.
            name();
        }
        // FROM may be missing, as in SELECT 1, and then `from` stays empty.
        if (acceptWord("FROM")) {
            do {
                s.from.push_back(fromItem());
            } while (acceptSymbol(","));
        }
        if (acceptWord("WHERE")) {
            s.where = expression();
        }
        if (acceptWord("GROUP")) {
            expectWord("BY");
            do {
                s.groupBy.push_back(expression());
            } while (acceptSymbol(","));
        }
        if (acceptWord("HAVING")) {
            s.having = expression();
        }
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem o;
                o.expr = expression();
                if (acceptWord("DESC")) {
                    o.descending = true;
                } else {
                    // Ascending is what `descending` already says by default, so the word is only
                    // skipped.
                    acceptWord("ASC");
                }
                s.orderBy.push_back(std::move(o));
            } while (acceptSymbol(","));
        }
        if (acceptWord("PIVOT")) {
            st.pivot = true;
            // The heading expression is checked and discarded. A fixed list of headings needs no
            // code of its own: in PIVOT m IN (1, 2) the whole text parses as an ordinary IN
            // expression.
            expression();
        }
        if (acceptWord("WITH")) {
            expectWord("OWNERACCESS");
            expectWord("OPTION");
            s.ownerAccess = true;
        }
        return s;
    }

    // Joins associate to the left: a INNER JOIN b ON x LEFT JOIN c ON y becomes a LEFT join whose
    // left side is the join of a and b. The right side is read by fromPrimary(), so a join on that
    // side must stand in parentheses.
    FromPtr fromItem() {
        FromPtr left = fromPrimary();
        while (true) {
            std::string type;
            if (acceptWord("INNER")) {
                type = "INNER";
            } else if (acceptWord("LEFT")) {
                type = "LEFT";
            } else if (acceptWord("RIGHT")) {
                type = "RIGHT";
            } else {
                break;
            }
            // OUTER is optional noise after LEFT and RIGHT and is not stored. After INNER it is
            // not accepted, so expectWord("JOIN") reports it.
            if (type != "INNER") {
                acceptWord("OUTER");
            }
            expectWord("JOIN");
            auto join = std::make_unique<FromItem>();
            join->kind = FromItem::Kind::Join;
            join->joinType = type;
            join->left = std::move(left);
            join->right = fromPrimary();
            expectWord("ON");
            join->on = expression();
            // The finished join becomes the left side of the next one, which is what builds the
            // chain.
            left = std::move(join);
        }
        return left;
    }

    FromPtr fromPrimary() {
        if (acceptSymbol("(")) {
            // An opening parenthesis may start a derived table or a grouped join, and the word
            // behind it decides. The grouped join is returned as its inner item, because the tree
            // already expresses the grouping.
            if (isWord("SELECT")) {
                auto d = std::make_unique<FromItem>();
                d->kind = FromItem::Kind::Derived;
                // This temporary statement exists only to catch the PIVOT flag, so that a crosstab
                // can be refused here.
                Statement inner;
                d->derived = std::make_unique<SelectStmt>(select(inner));
                if (inner.pivot) {
                    throw error("a crosstab inside FROM");
                }
                expectSymbol(")");
                acceptWord("AS");
                // The alias of a derived table is mandatory, with or without AS; name() throws
                // when it is missing.
                d->alias = name();
                return d;
            }
            FromPtr inner = fromItem();
            expectSymbol(")");
            return inner;
        }
        auto t = std::make_unique<FromItem>();
        t->name = name();
        // A qualified table such as db.Orders is refused here with its own message instead of a
        // confusing one about leftover text.
        if (isSymbol(".")) {
            throw error("a table named through another object");
        }
        // The alias may follow without AS, as in Orders o. atName() turns down clause words, so in
        // Orders INNER JOIN the word INNER is not swallowed as an alias. After an AS, name()
        // insists on a name.
        if (acceptWord("AS") || atName()) {
            t->alias = name();
        }
        // The path string and the bracketed connection text behind IN are both optional and are
        // skipped; only the fact that the table lives elsewhere is recorded.
        if (acceptWord("IN")) {
            t->otherDatabase = true;
            if (at().kind == Token::Kind::String) {
                ++p_;
            }
            if (at().kind == Token::Kind::Bracket) {
                ++p_;
            }
        }
        return t;
    }

    // Precedence, lowest first: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /,
    // unary -, ^.
    ExprPtr expression() { return binaryLevel(0); }

    ExprPtr binary(std::string op, ExprPtr l, ExprPtr r) {
        auto e = std::make_unique<Expr>(Expr::Kind::Binary);
        e->text = std::move(op);
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    // Levels 0 to 4 index the table of logical operators, from the loosest to the tightest, and
    // level 5 passes on to NOT. Each level reads its operands one level tighter, so a OR b AND c
    // becomes OR(a, AND(b, c)). The loop makes equal operators associate to the left.
    ExprPtr binaryLevel(int level) {
        static const char* logical[] = {"IMP", "EQV", "XOR", "OR", "AND"};
        if (level < 5) {
            ExprPtr l = binaryLevel(level + 1);
            while (isWord(logical[level])) {
                ++p_;
                l = binary(logical[level], std::move(l), binaryLevel(level + 1));
            }
            return l;
        }
        return notLevel();
    }

    // NOT takes a whole comparison as its operand, so NOT a = b means NOT (a = b), and it may be
    // repeated. NOT EXISTS is left for primary() to handle.
    ExprPtr notLevel() {
        if (isWord("NOT") && !isWord("EXISTS", 1)) {
            ++p_;
            auto e = std::make_unique<Expr>(Expr::Kind::Unary);
            e->text = "NOT";
            e->args.push_back(notLevel());
            return e;
        }
        return comparison();
    }

    // Comparisons, LIKE, BETWEEN, IN and IS NULL share one level and may be chained, each result
    // becoming the left operand of the next. The loop ends at the first token that continues none
    // of them.
    ExprPtr comparison() {
        ExprPtr l = concat();
        while (true) {
            bool negated = false;
            size_t save = p_;
            // The NOT is consumed only after a look at the following word, because the negation is
            // stored in the node itself and not as a separate NOT around it.
            if (isWord("NOT") && (isWord("LIKE", 1) || isWord("ALIKE", 1) || isWord("IN", 1) ||
                                  isWord("BETWEEN", 1))) {
                negated = true;
                ++p_;
            }
            if (at().kind == Token::Kind::Symbol &&
                std::set<std::string>{"=", "<>", "<", ">", "<=", ">="}.count(at().text) &&
                !negated) {
                std::string op = toks_[p_++].text;
                l = binary(op, std::move(l), concat());
            } else if (isWord("LIKE") || isWord("ALIKE")) {
                auto e = std::make_unique<Expr>(Expr::Kind::Like);
                e->text = asciiUpperCase(toks_[p_++].text);
                e->negated = negated;
                e->args.push_back(std::move(l));
                e->args.push_back(concat());
                l = std::move(e);
            } else if (acceptWord("BETWEEN")) {
                // The bounds are read with concat(), which stops before AND. The first AND
                // therefore separates the bounds and a later one is the logical operator: x
                // BETWEEN 1 AND 5 AND y becomes AND(BETWEEN(x, 1, 5), y). The node's arguments are
                // the tested value, the lower and the upper bound.
                auto e = std::make_unique<Expr>(Expr::Kind::Between);
                e->negated = negated;
                e->args.push_back(std::move(l));
                e->args.push_back(concat());
                expectWord("AND");
                e->args.push_back(concat());
                l = std::move(e);
            } else if (acceptWord("IN")) {
                auto e = std::make_unique<Expr>(Expr::Kind::In);
                e->negated = negated;
                e->args.push_back(std::move(l));
                expectSymbol("(");
                // The tested value is already args[0]. A subquery goes into `select` and adds no
                // arguments, while a list appends its members and must hold at least one.
                if (isWord("SELECT")) {
                    Statement inner;
                    e->select = std::make_unique<SelectStmt>(select(inner));
                } else {
                    do {
                        e->args.push_back(expression());
                    } while (acceptSymbol(","));
                }
                expectSymbol(")");
                l = std::move(e);
            } else if (!negated && acceptWord("IS")) {
                auto e = std::make_unique<Expr>(Expr::Kind::IsNull);
                e->negated = acceptWord("NOT");
                expectWord("NULL");
                e->args.push_back(std::move(l));
                l = std::move(e);
            } else {
                p_ = save;
                return l;
            }
        }
    }

    // The & operator binds looser than + and -, so a & 1 + 2 joins a with the sum 3.
    ExprPtr concat() {
        ExprPtr l = additive();
        while (acceptSymbol("&")) {
            l = binary("&", std::move(l), additive());
        }
        return l;
    }
    ExprPtr additive() {
        ExprPtr l = modulo();
        while (isSymbol("+") || isSymbol("-")) {
            std::string op = toks_[p_++].text;
            l = binary(op, std::move(l), modulo());
        }
        return l;
    }
    ExprPtr modulo() {
        ExprPtr l = intDivision();
        while (acceptWord("MOD")) {
            l = binary("MOD", std::move(l), intDivision());
        }
        return l;
    }
    ExprPtr intDivision() {
        ExprPtr l = multiplicative();
        while (acceptSymbol("\\")) {
            l = binary("\\", std::move(l), multiplicative());
        }
        return l;
    }
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        while (isSymbol("*") || isSymbol("/")) {
            std::string op = toks_[p_++].text;
            l = binary(op, std::move(l), unary());
        }
        return l;
    }
    // The sign is applied to a whole power, so -2 ^ 2 is read as -(2 ^ 2). Because
    // multiplicative() takes its operands from here, a signed right operand such as 2 * -3 parses
    // as well.
    ExprPtr unary() {
        if (isSymbol("-") || isSymbol("+")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Unary);
            e->text = toks_[p_++].text;
            e->args.push_back(unary());
            return e;
        }
        return power();
    }
    // Powers associate to the left, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
    ExprPtr power() {
        ExprPtr l = primary();
        while (acceptSymbol("^")) {
            l = binary("^", std::move(l), primary());
        }
        return l;
    }

    // The tightest level: literals, parentheses, calls, EXISTS and names. The order of the tests
    // for a word matters, since several keywords are also functions or constants. `t` refers into
    // `toks_`, which does not change during the parse, so it stays valid while `p_` moves on.
    ExprPtr primary() {
        const Token& t = at();
        switch (t.kind) {
            case Token::Kind::Number: {
                auto e = std::make_unique<Expr>(Expr::Kind::Number);
                e->text = t.text;
                ++p_;
                return e;
            }
            case Token::Kind::String: {
                auto e = std::make_unique<Expr>(Expr::Kind::String);
                e->text = t.text;
                ++p_;
                return e;
            }
            case Token::Kind::Date: {
                auto e = std::make_unique<Expr>(Expr::Kind::Date);
                e->text = t.text;
                ++p_;
                return e;
            }
            case Token::Kind::Symbol:
                if (t.text == "(") {
                    ++p_;
                    if (isWord("SELECT")) {
                        auto e = std::make_unique<Expr>(Expr::Kind::Subquery);
                        Statement inner;
                        e->select = std::make_unique<SelectStmt>(select(inner));
                        expectSymbol(")");
                        return e;
                    }
                    // Parentheses keep a node of their own, so the tree still shows where the text
                    // had them.
                    auto e = std::make_unique<Expr>(Expr::Kind::Paren);
                    e->args.push_back(expression());
                    expectSymbol(")");
                    return e;
                }
                // A star is seen here only where a value is expected, as in SELECT * or Count(*).
                // The multiplication sign is consumed by multiplicative() after its left operand.
                if (t.text == "*") {
                    ++p_;
                    return std::make_unique<Expr>(Expr::Kind::Star);
                }
                throw error("expected a value");
            case Token::Kind::Word: {
                const std::string u = asciiUpperCase(t.text);
                if (u == "EXISTS") {
                    ++p_;
                    expectSymbol("(");
                    auto e = std::make_unique<Expr>(Expr::Kind::Unary);
                    e->text = "EXISTS";
                    Statement inner;
                    e->select = std::make_unique<SelectStmt>(select(inner));
                    expectSymbol(")");
                    return e;
                }
                // The recursion reads the EXISTS that follows, which gives a NOT node around an
                // EXISTS node.
                if (u == "NOT" && isWord("EXISTS", 1)) {
                    ++p_;
                    auto e = std::make_unique<Expr>(Expr::Kind::Unary);
                    e->text = "NOT";
                    e->args.push_back(primary());
                    return e;
                }
                // A word directly before a parenthesis is a function, and this is tested before
                // the keywords. That is why Left(x, 2) works although LEFT is a clause word.
                if (isSymbol("(", 1)) {
                    auto e = std::make_unique<Expr>(Expr::Kind::Call);
                    e->text = t.text;
                    p_ += 2;
                    // An empty argument list, as in Now(), is finished at once, since expression()
                    // would throw on the closing parenthesis.
                    if (!acceptSymbol(")")) {
                        do {
                            e->args.push_back(expression());
                        } while (acceptSymbol(","));
                        expectSymbol(")");
                    }
                    return e;
                }
                if (u == "NULL") {
                    ++p_;
                    return std::make_unique<Expr>(Expr::Kind::Null);
                }
                // ON is also a clause word, so this test has to come before the clauseWord() check
                // for it to count as a constant.
                if (u == "TRUE" || u == "YES" || u == "ON" || u == "FALSE" || u == "NO" ||
                    u == "OFF") {
                    ++p_;
                    auto e = std::make_unique<Expr>(Expr::Kind::Bool);
                    e->boolValue = u == "TRUE" || u == "YES" || u == "ON";
                    return e;
                }
                // A clause word in place of a value means that the value is missing, as in SELECT
                // FROM t, and the message points at that word.
                if (clauseWord(u)) {
                    throw error("expected a value");
                }
                return nameExpr();
            }
            case Token::Kind::Bracket:
                return nameExpr();
            case Token::Kind::End:
                break;
        }
        throw error("expected a value");
    }

    // name ( ('.' | '!') (name | '*') )*
    ExprPtr nameExpr() {
        // Orders.[Unit Price] gives a Name with the parts Orders and Unit Price, and Orders.*
        // gives a Star with the part Orders. The first token has already been checked by
        // primary().
        auto e = std::make_unique<Expr>(Expr::Kind::Name);
        e->parts.push_back(toks_[p_++].text);
        while (isSymbol(".") || isSymbol("!")) {
            // One ! anywhere in the chain is enough to set the flag, and a later dot does not
            // clear it.
            e->bang = e->bang || at().text == "!";
            ++p_;
            if (acceptSymbol("*")) {
                e->kind = Expr::Kind::Star;
                return e;
            }
            // Clause words are allowed behind the separator, so t.Order needs no brackets; name()
            // would refuse it.
            if (at().kind != Token::Kind::Word && at().kind != Token::Kind::Bracket) {
                throw error("expected a name after . or !");
            }
            e->parts.push_back(toks_[p_++].text);
        }
        return e;
    }

    std::vector<Token> toks_;
    // Index of the next unread token in `toks_`.
    size_t p_ = 0;
};

}  // namespace

// Lexical errors come out of the constructor and grammar errors out of statement(); the caller
// sees both as a QueryError. The returned tree owns its text, so it outlives the parser.
Statement parseAccessSql(const std::string& sql) {
    return Parser(sql).statement();
}

}  // namespace velunder::access_sql
