/*
 * Runs one statement through the MySQL C client and exposes its result as a cursor over rows.
 * Opening sends the SQL, takes the result in the chosen fetch mode, records the column
 * descriptions and fetches the first row, so a caller tests for the end before each move. The row
 * and length pointers belong to the client's result and change with every fetch. A Field holds
 * only the query's address and a column index, so it reads whatever row is current and must not
 * outlive the query.
 */
#include "mysql/ReadOnlyQuery.h"

#include <mysql.h>

#include <charconv>

#include "common/AsciiCase.h"
#include "common/Exception.h"
#include "mysql/Connection.h"
#include "mysql/MySqlError.h"

namespace velunder::mysql {

namespace {

// The character set number the server gives to binary data and to numbers.
constexpr unsigned kBinaryCharset = 63;

FieldDef describe(const MYSQL_FIELD& f) {
    FieldDef d;
    d.name.assign(f.name, f.name_length);
    d.typeCode = f.type;
    d.flags = f.flags;
    d.decimals = f.decimals;
    d.binary = f.charsetnr == kBinaryCharset;
    d.declaredSize = f.length;
    // The server gives text lengths in bytes of its widest character: varchar(40) in utf8mb4
    // comes as 160. The declared size is in characters.
    if (!d.binary) {
        // A character set the client does not know leaves the length in bytes; a single-byte one
        // needs no division.
        const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f.charsetnr);
        if (cs && cs->char_maxlen > 1) {
            d.declaredSize = f.length / cs->char_maxlen;
        }
    }
    return d;
}

}  // namespace

ReadOnlyQuery::ReadOnlyQuery(Connection& connection) : connection_(connection) {
    connection_.attach(this);
}

ReadOnlyQuery::~ReadOnlyQuery() {
    close();
    connection_.detach(this);
}

void ReadOnlyQuery::open() {
    close();
    MYSQL* m = connection_.handle();
    if (mysql_real_query(m, sql_.data(), sql_.size()) != 0) {
        connection_.raiseServerError();
    }
    result_ = mode_ == FetchMode::Streaming ? mysql_use_result(m) : mysql_store_result(m);
    if (!result_) {
        // Columns without a result mean that fetching it failed. No columns means a statement such
        // as an INSERT, which has already run on the server by the time the error below is thrown.
        if (mysql_field_count(m) != 0) {
            connection_.raiseServerError();
        }
        throw MySqlError("The statement returned no result set: " + sql_);
    }
    unsigned n = mysql_num_fields(result_);
    const MYSQL_FIELD* defs = mysql_fetch_fields(result_);
    fields_.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        fields_.push_back(describe(defs[i]));
    }
    fetchRow();
}

void ReadOnlyQuery::close() {
    if (!result_) {
        return;
    }
    // Freeing a streamed result reads and drops the rows the server still sends.
    mysql_free_result(result_);
    // The row and length pointers point into the result just freed, so they are reset with it.
    result_ = nullptr;
    row_ = nullptr;
    lengths_ = nullptr;
    rowsRead_ = 0;
    fields_.clear();
    // A CALL leaves further results behind; the connection takes no new statement before they
    // are read.
    if (MYSQL* m = connection_.handle_) {
        // Each further result has to be taken and freed before the next can be asked for. One that
        // carries only a status gives no MYSQL_RES, and an error ends the loop.
        while (mysql_more_results(m) && mysql_next_result(m) == 0) {
            if (MYSQL_RES* r = mysql_store_result(m)) {
                mysql_free_result(r);
            }
        }
    }
}

std::uint64_t ReadOnlyQuery::recordCount() const {
    if (!result_) {
        return 0;
    }
    if (mode_ == FetchMode::Streaming) {
        throw MySqlError("The record count of a streaming query is not known before its end");
    }
    return mysql_num_rows(result_);
}

void ReadOnlyQuery::fetchRow() {
    row_ = mysql_fetch_row(result_);
    if (!row_) {
        lengths_ = nullptr;
        // A streamed result ends early when the connection breaks; that is an error, not the end.
        if (mode_ == FetchMode::Streaming && mysql_errno(connection_.handle()) != 0) {
            connection_.raiseServerError();
        }
        return;
    }
    lengths_ = mysql_fetch_lengths(result_);
    ++rowsRead_;
}

void ReadOnlyQuery::first() {
    if (!result_) {
        throw MySqlError("The query is not open");
    }
    if (mode_ == FetchMode::Streaming) {
        // Still on row one (rowsRead_ 1, row_ set) or an empty result (rowsRead_ 0) needs no move.
        // A single-row result already read to its end has rowsRead_ 1 and no row_, and is refused.
        if (rowsRead_ > 1 || (rowsRead_ == 1 && !row_)) {
            throw MySqlError("A streaming query cannot go back to its first row");
        }
        return;
    }
    mysql_data_seek(result_, 0);
    rowsRead_ = 0;
    fetchRow();
}

void ReadOnlyQuery::next() {
    if (!result_) {
        throw MySqlError("The query is not open");
    }
    // Past the end this does nothing, so eof() stays true.
    if (row_) {
        fetchRow();
    }
}

const FieldDef& ReadOnlyQuery::fieldDef(std::size_t index) const {
    if (index >= fields_.size()) {
        throw MySqlError("Field index " + std::to_string(index) + " out of range (" +
                         std::to_string(fields_.size()) + " fields)");
    }
    return fields_[index];
}

std::size_t ReadOnlyQuery::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (sameIgnoringAsciiCase(fields_[i].name, name)) {
            return i;
        }
    }
    throw MySqlError("Field \"" + std::string(name) + "\" not found");
}

Field ReadOnlyQuery::field(std::size_t index) const {
    // Called only for its range check: isNull() and value() index the row without one.
    fieldDef(index);
    return Field(*this, index);
}

bool ReadOnlyQuery::isNull(std::size_t index) const {
    if (!row_) {
        throw MySqlError("The query has no current row");
    }
    // The client gives SQL NULL as a null pointer; an empty string is a valid pointer with length
    // 0.
    return row_[index] == nullptr;
}

std::string_view ReadOnlyQuery::value(std::size_t index) const {
    if (isNull(index)) {
        return {};
    }
    // The length comes from the client because binary values may hold NUL bytes.
    return std::string_view(row_[index], lengths_[index]);
}

const FieldDef& Field::def() const {
    return query_->fieldDef(index_);
}

bool Field::isNull() const {
    return query_->isNull(index_);
}

std::string_view Field::bytes() const {
    return query_->value(index_);
}

std::string Field::asText() const {
    return std::string(bytes());
}

std::int64_t Field::asInteger() const {
    std::string_view text = bytes();
    if (isNull()) {
        return 0;
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "12.5" stops at the point and throws, as do an empty string
    // and 9223372036854775808, one past the int64 range.
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return v;
}

}  // namespace velunder::mysql
