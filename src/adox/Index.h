#pragma once

// ADOX-shaped index: a name, its columns in order, and its primary-key, unique and null settings.

#include <memory>
#include <string>
#include <vector>

#include "adox/Column.h"

namespace velunder::adox {

enum IndexNullsEnum : int {
    adIndexNullsAllow = 0,
    adIndexNullsDisallow = 1,
    adIndexNullsIgnore = 2,
    adIndexNullsIgnoreAny = 4,
};

class IndexColumns {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    ColumnPtr Item(int index) const;
    // Adds a column reference by name; type and size describe it, as the collection allows.
    void Append(const std::string& name, int type = adVarWChar, int definedSize = 0);
    bool descending(int index) const { return descending_.at(static_cast<size_t>(index)); }
    void setDescending(int index, bool d) { descending_.at(static_cast<size_t>(index)) = d; }

  private:
    std::vector<ColumnPtr> items_;
    std::vector<bool> descending_;
};

class Index {
  public:
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    IndexColumns& Columns() { return columns_; }
    const IndexColumns& Columns() const { return columns_; }
    bool PrimaryKey() const { return primaryKey_; }
    void SetPrimaryKey(bool v) { primaryKey_ = v; }
    bool Unique() const { return unique_; }
    void SetUnique(bool v) { unique_ = v; }
    IndexNullsEnum IndexNulls() const { return indexNulls_; }
    void SetIndexNulls(int v);

  private:
    std::string name_;
    IndexColumns columns_;
    bool primaryKey_ = false;
    bool unique_ = false;
    IndexNullsEnum indexNulls_ = adIndexNullsDisallow;
};

using IndexPtr = std::shared_ptr<Index>;

}  // namespace velunder::adox
