#pragma once

// ADO-shaped table-direct record set: reads the rows of one table forward, or appends rows to it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adox/Connection.h"
#include "adox/DataType.h"
#include "adox/FieldConversion.h"
#include "adox/ForwardCursor.h"
#include "adox/Variant.h"

namespace velunder::adox {

class Recordset;

class Field {
  public:
    const std::string& Name() const { return target_.name; }
    DataTypeEnum Type() const { return type_; }
    const Variant& Value() const { return value_; }
    // Converts what it receives as the provider does; raises AdoError naming the column and the
    // value when the column cannot hold it. Only while a new row is being edited.
    void SetValue(const Variant& v);
    void SetValue(Variant&& v);
    // The column the field writes into.
    const FieldTarget& Target() const { return target_; }
    // A value already in the engine's form, made for Target() by a caller that converts as
    // SetValue does (the server copy converts on its reading thread): taken as it is, with
    // Value() left empty. Only while a new row is being edited.
    void SetEngineValue(jet::Value v);

  private:
    friend class Recordset;
    Recordset* owner_ = nullptr;
    FieldTarget target_;
    DataTypeEnum type_ = adEmpty;
    Variant value_;
    std::optional<jet::Value> stored_;  // the converted value of the row being added
};

class Recordset {
  public:
    Recordset() = default;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void SetConnection(std::shared_ptr<Connection> c) { connection_ = std::move(c); }
    const std::string& TableName() const { return table_; }
    void SetTableName(std::string name) { table_ = std::move(name); }

    void Open();
    void Close();
    bool Active() const { return active_; }

    int64_t RecordCount() const;
    void First();
    void Next();
    bool Eof() const { return eof_; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int index);
    Field& FieldByName(std::string_view name);

    // Starts a new row (every field empty), then Post stores it in the table.
    void Append();
    void Post();

    // Hands the rows from the current one on to a reader elsewhere (a thread of its own), which
    // takes them through the returned cursor without opening the table again; the record set is
    // at its end afterwards.
    ForwardCursor TakeRows();

  private:
    friend class Field;
    void showRow();
    void requireActive() const;

    std::shared_ptr<Connection> connection_;
    std::string table_;
    bool active_ = false;
    bool editing_ = false;
    bool eof_ = true;
    std::vector<Field> fields_;
    std::vector<jet::Value> row_;  // the values Post hands on, kept for the next row's use
    std::optional<ForwardCursor> cursor_;
};

}  // namespace velunder::adox
