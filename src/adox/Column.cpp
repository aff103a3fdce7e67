/*
 * Holds a column's description together with the provider's named properties. The properties exist
 * only after bindProvider has run, either directly or through SetParentCatalog; until then
 * GetProperties raises, while nullable and autoIncrement just answer false. The type and scale
 * setters check their argument before storing it, so a refused value leaves the column unchanged.
 */
#include "adox/Column.h"

#include "adox/AdoError.h"

namespace velunder::adox {

void Column::addProviderProperties(Properties& p) {
    // Columns made through the catalogue are required unless told otherwise, as with the
    // real provider.
    p.add("Autoincrement", false);
    // An empty Variant means no value is set, which differs from a default of zero or false.
    p.add("Default", Variant());
    p.add("Description", Variant());
    p.add("Nullable", false);
    p.add("Fixed Length", false);
    p.add("Seed", int32_t{1});
    p.add("Increment", int32_t{1});
    p.add("Jet OLEDB:Column Validation Text", Variant());
    p.add("Jet OLEDB:Column Validation Rule", Variant());
    p.add("Jet OLEDB:IISAM Not Last Column", false);
    p.add("Jet OLEDB:AutoGenerate", false);
    p.add("Jet OLEDB:One BLOB per Page", false);
    p.add("Jet OLEDB:Compressed UNICODE Strings", false);
    p.add("Jet OLEDB:Allow Zero Length", false);
    p.add("Jet OLEDB:Hyperlink", false);
    p.add("Jet OLEDB:Expression", Variant());  // a calculated column's (.accdb files)
}

// A null catalogue only clears the link: properties bound earlier stay, with their values.
void Column::SetParentCatalog(const std::shared_ptr<Catalog>& catalog) {
    catalog_ = catalog;
    if (catalog)
        bindProvider();
}

// Adds the set once only, so values already given to the properties survive a move to another
// catalogue.
void Column::bindProvider() {
    if (!bound_) {
        addProviderProperties(properties_);
        bound_ = true;
    }
}

void Column::SetType(int type) {
    // Only listed numbers may be cast to the enum, so a type newly supported must be added here as
    // well.
    switch (type) {
        case adSmallInt:
        case adInteger:
        case adSingle:
        case adDouble:
        case adCurrency:
        case adDate:
        case adBoolean:
        case adDecimal:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adGUID:
        case adBinary:
        case adChar:
        case adWChar:
        case adNumeric:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
        case adVarChar:
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
        case adVarBinary:
        case adLongVarBinary:
            type_ = static_cast<DataTypeEnum>(type);
            return;
        default:
            throw AdoError("Type is invalid: " + std::to_string(type) + " for column \"" + name_ +
                           "\"");
    }
}

void Column::SetNumericScale(int s) {
    // The scale is kept in one byte; without this check 256 would be stored as 0.
    if (s < 0 || s > 255) {
        throw AdoError("Scale " + std::to_string(s) + " is out of range for column \"" + name_ +
                       "\"");
    }
    scale_ = static_cast<uint8_t>(s);
}

Properties& Column::GetProperties() {
    if (!bound_) {
        // Without a catalogue the provider is unknown, and so are its properties.
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name "
            "or ordinal: column \"" +
            name_ + "\" has no ParentCatalog");
    }
    return properties_;
}

const Properties& Column::GetProperties() const {
    // The cast is there to share the bound check; the overload it calls changes nothing in the
    // column.
    return const_cast<Column*>(this)->GetProperties();
}

bool Column::nullable() const {
    // The property starts as false, and an Empty or Null value put there later is read as false
    // too, without reaching toBool.
    const Property* p = bound_ ? properties_.find("Nullable") : nullptr;
    return p && !p->Value().isEmpty() && !p->Value().isNull() && p->Value().toBool();
}

bool Column::autoIncrement() const {
    const Property* p = bound_ ? properties_.find("Autoincrement") : nullptr;
    return p && !p->Value().isEmpty() && !p->Value().isNull() && p->Value().toBool();
}

}  // namespace velunder::adox
