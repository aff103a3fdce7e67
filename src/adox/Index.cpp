/*
 * Guards what goes into an index: column positions are checked, a column name may occur only once
 * whatever its case, and only the listed null settings are stored.
 */
#include "adox/Index.h"

#include "adox/AdoError.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

ColumnPtr IndexColumns::Item(int index) const {
    if (index < 0 || index >= Count()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name "
            "or ordinal: index column " +
            std::to_string(index));
    }
    return items_[static_cast<size_t>(index)];
}

void IndexColumns::Append(const std::string& name, int type, int definedSize) {
    for (const auto& c : items_) {
        if (sameIgnoringAsciiCase(c->Name(), name)) {
            throw AdoError("Column \"" + name + "\" is already part of the index");
        }
    }
    auto c = std::make_shared<Column>();
    c->SetName(name);
    // Type 0 counts as not given and becomes variable-length text.
    c->SetType(type == 0 ? adVarWChar : type);
    c->SetDefinedSize(definedSize);
    items_.push_back(std::move(c));
    // descending_ runs parallel to items_, so an append must extend both. New columns start
    // ascending.
    descending_.push_back(false);
}

void Index::SetIndexNulls(int v) {
    switch (v) {
        case adIndexNullsAllow:
        case adIndexNullsDisallow:
        case adIndexNullsIgnore:
        case adIndexNullsIgnoreAny:
            // Assigned only for a listed value, so a refused one leaves the former setting in
            // place.
            indexNulls_ = static_cast<IndexNullsEnum>(v);
            return;
        default:
            throw AdoError("IndexNulls value " + std::to_string(v) + " is invalid for index \"" +
                           name_ + "\"");
    }
}

}  // namespace velunder::adox
