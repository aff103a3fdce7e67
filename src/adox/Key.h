#pragma once

// ADOX-shaped key: a foreign key of a table (a relationship of the Access file, seen from its
// foreign-key side): its columns, each naming a column of the related table, and what happens
// to this table's rows when the related row is updated or deleted.

#include <memory>
#include <string>
#include <vector>

#include "adox/Column.h"

namespace velunder::adox {

enum KeyTypeEnum : int { adKeyPrimary = 1, adKeyForeign = 2, adKeyUnique = 3 };
enum RuleEnum : int { adRINone = 0, adRICascade = 1, adRISetNull = 2, adRISetDefault = 3 };

class KeyColumns {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    ColumnPtr Item(int index) const;
    // Adds a column by name; its RelatedColumn is set on the item afterwards.
    void Append(const std::string& name, int type = adVarWChar, int definedSize = 0);

  private:
    std::vector<ColumnPtr> items_;
};

class Key {
  public:
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    KeyTypeEnum Type() const { return type_; }
    void SetType(int type);
    const std::string& RelatedTable() const { return relatedTable_; }
    void SetRelatedTable(std::string t) { relatedTable_ = std::move(t); }
    KeyColumns& Columns() { return columns_; }
    const KeyColumns& Columns() const { return columns_; }
    RuleEnum UpdateRule() const { return updateRule_; }
    void SetUpdateRule(int rule);
    RuleEnum DeleteRule() const { return deleteRule_; }
    void SetDeleteRule(int rule);
    // This provider lists the relationships Access keeps without enforcing them too, marked
    // here; appending a key that is not enforced makes such a relationship.
    bool Enforced() const { return enforced_; }
    void SetEnforced(bool e) { enforced_ = e; }

  private:
    std::string name_;
    KeyTypeEnum type_ = adKeyForeign;
    std::string relatedTable_;
    KeyColumns columns_;
    RuleEnum updateRule_ = adRINone;
    RuleEnum deleteRule_ = adRINone;
    bool enforced_ = true;
};

using KeyPtr = std::shared_ptr<Key>;

}  // namespace velunder::adox
