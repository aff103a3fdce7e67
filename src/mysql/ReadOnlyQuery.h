#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/FieldDef.h"

typedef struct st_mysql_res MYSQL_RES;

namespace velunder::mysql {

class Connection;
class ReadOnlyQuery;

// How a query takes its result from the server.
enum class FetchMode {
    // The whole result is read into memory at open: the record count is known and first() can
    // go back. For catalogue and description statements.
    Buffered,
    // Rows are read one at a time as next() asks for them: memory stays flat for big tables, the
    // record count is not known, and the connection can run nothing else until the query closes.
    Streaming,
};

// One field of the query's current row, read when asked.
class Field {
  public:
    Field(const ReadOnlyQuery& query, std::size_t index) : query_(&query), index_(index) {}
    const FieldDef& def() const;
    bool isNull() const;
    // The value as text; SQL NULL reads as "".
    std::string asText() const;
    // The value as a whole number; SQL NULL reads as 0. Throws EConvertError for other text.
    std::int64_t asInteger() const;
    // The raw bytes of the value (empty for NULL); valid until the query moves.
    std::string_view bytes() const;

  private:
    const ReadOnlyQuery* query_;
    std::size_t index_;
};

// A statement whose result is read row by row: open() sends it and stands on the first row;
// first/next/eof move through the rows.
class ReadOnlyQuery {
  public:
    explicit ReadOnlyQuery(Connection& connection);
    ~ReadOnlyQuery();
    ReadOnlyQuery(const ReadOnlyQuery&) = delete;
    ReadOnlyQuery& operator=(const ReadOnlyQuery&) = delete;

    const std::string& sql() const { return sql_; }
    void setSql(std::string sql) { sql_ = std::move(sql); }
    FetchMode fetchMode() const { return mode_; }
    // Takes effect at the next open.
    void setFetchMode(FetchMode mode) { mode_ = mode; }

    // Sends the statement (closing any previous result) and moves to the first row. Throws
    // MySqlError when the server refuses it or it returns no result set.
    void open();
    // Discards the result; does nothing when not open.
    void close();
    bool active() const { return result_ != nullptr; }

    // The number of rows of the result (0 when not open). Not known while streaming.
    std::uint64_t recordCount() const;
    void first();
    void next();
    // True when there is no current row: after the last row, or for an empty result.
    bool eof() const { return row_ == nullptr; }

    std::size_t fieldCount() const { return fields_.size(); }
    const FieldDef& fieldDef(std::size_t index) const;
    // The position of the field of that name, compared without regard to case; throws
    // MySqlError when the result has no such field.
    std::size_t fieldIndex(std::string_view name) const;
    Field field(std::size_t index) const;
    Field fieldByName(std::string_view name) const { return field(fieldIndex(name)); }

  private:
    friend class Field;
    void fetchRow();
    std::string_view value(std::size_t index) const;
    bool isNull(std::size_t index) const;

    Connection& connection_;
    std::string sql_;
    FetchMode mode_ = FetchMode::Buffered;
    MYSQL_RES* result_ = nullptr;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    std::uint64_t rowsRead_ = 0;
    std::vector<FieldDef> fields_;
};

}  // namespace velunder::mysql
