/*
 * Checks what goes into a key: type and rule numbers become their enums and columns join the list,
 * with AdoError raised before any member changes.
 */
#include "adox/Key.h"

#include "adox/AdoError.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

namespace {

// Relies on the rule values running without gaps from adRINone (0) to adRISetDefault (3), so -1
// and 4 are both refused. The key name only serves the message.
RuleEnum checkedRule(int rule, const std::string& key) {
    if (rule < adRINone || rule > adRISetDefault) {
        throw AdoError("Rule value " + std::to_string(rule) + " is invalid for key \"" + key +
                       "\"");
    }
    return static_cast<RuleEnum>(rule);
}

}  // namespace

ColumnPtr KeyColumns::Item(int index) const {
    if (index < 0 || index >= Count()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name "
            "or ordinal: key column " +
            std::to_string(index));
    }
    return items_[static_cast<size_t>(index)];
}

void KeyColumns::Append(const std::string& name, int type, int definedSize) {
    // The scan comes before the column is built, so "ID" after "id" is refused and the list stays
    // as it was.
    for (const auto& c : items_) {
        if (sameIgnoringAsciiCase(c->Name(), name)) {
            throw AdoError("Column \"" + name + "\" is already part of the key");
        }
    }
    auto c = std::make_shared<Column>();
    c->SetName(name);
    // Type 0 becomes adVarWChar; any other number is passed on unchecked here.
    c->SetType(type == 0 ? adVarWChar : type);
    c->SetDefinedSize(definedSize);
    items_.push_back(std::move(c));
}

void Key::SetType(int type) {
    if (type != adKeyPrimary && type != adKeyForeign && type != adKeyUnique) {
        throw AdoError("Key type " + std::to_string(type) + " is invalid for key \"" + name_ +
                       "\"");
    }
    type_ = static_cast<KeyTypeEnum>(type);
}

void Key::SetUpdateRule(int rule) {
    updateRule_ = checkedRule(rule, name_);
}

void Key::SetDeleteRule(int rule) {
    deleteRule_ = checkedRule(rule, name_);
}

}  // namespace velunder::adox
