#pragma once

// ADOX-shaped table: a name, its columns and indexes. A table is assembled in memory and reaches
// the file when it is appended to its catalogue's Tables.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adox/Column.h"
#include "adox/Index.h"
#include "adox/Key.h"

namespace velunder::adox {

class Catalog;
class Table;

class Columns {
  public:
    explicit Columns(Table& owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    ColumnPtr Item(int index) const;
    ColumnPtr Item(std::string_view name) const;
    ColumnPtr find(std::string_view name) const;
    // Appends a column object (type and size then come from the object; the arguments are
    // ignored), checking what the provider checks: a unique name, a size and precision the type
    // allows, and what the target format can hold.
    void Append(const ColumnPtr& column, int type = 0, int definedSize = 0);
    // Appends a new column made from a name, a type and a size.
    void Append(const std::string& name, int type, int definedSize = 0);

  private:
    Table& owner_;
    std::vector<ColumnPtr> items_;
};

class Indexes {
  public:
    explicit Indexes(Table& owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    IndexPtr Item(int index) const;
    IndexPtr Item(std::string_view name) const;
    // Appends an index object; every column it names must be in the table.
    void Append(const IndexPtr& index);

  private:
    Table& owner_;
    std::vector<IndexPtr> items_;
};

class Keys {
  public:
    explicit Keys(Table& owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    KeyPtr Item(int index) const;
    KeyPtr Item(std::string_view name) const;
    // Appends a foreign key. On a table of the file it becomes a relationship at once; on a
    // table not yet appended, when the table is appended. Raises when a column is missing from
    // the table or has no related column.
    void Append(const KeyPtr& key);
    // A key read from the file.
    void load(const KeyPtr& key) { items_.push_back(key); }

  private:
    Table& owner_;
    std::vector<KeyPtr> items_;
};

class Table {
  public:
    Table() : columns_(*this), indexes_(*this), keys_(*this) {}
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    std::shared_ptr<Catalog> ParentCatalog() const { return catalog_.lock(); }
    void SetParentCatalog(const std::shared_ptr<Catalog>& c) { catalog_ = c; }
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Columns& GetColumns() { return columns_; }
    const Columns& GetColumns() const { return columns_; }
    Indexes& GetIndexes() { return indexes_; }
    const Indexes& GetIndexes() const { return indexes_; }
    Keys& GetKeys() { return keys_; }
    const Keys& GetKeys() const { return keys_; }

    // Whether the table is in the file (read from it, or appended to the catalogue).
    bool stored() const { return stored_; }
    void setStored() { stored_ = true; }

  private:
    std::weak_ptr<Catalog> catalog_;
    std::string name_;
    Columns columns_;
    Indexes indexes_;
    Keys keys_;
    bool stored_ = false;
};

using TablePtr = std::shared_ptr<Table>;

}  // namespace velunder::adox
