/*
 * Checks columns, indexes and foreign keys as they join a table, and finds them again by position
 * or by name without regard to case. Each Append raises AdoError before it adds to its list, so a
 * refused item leaves the list as it was. Indexes and keys look their columns up in the owning
 * table, which means columns must be appended first. The limits for columns depend on the engine
 * type of the catalogue, and a table without one gets the general limits. A key on a stored table
 * goes through the catalogue before it is listed.
 */
#include "adox/Table.h"

#include "adox/AdoError.h"
#include "adox/Catalog.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

namespace {

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

[[noreturn]] void notFound(std::string_view what) {
    throw AdoError(
        "Item cannot be found in the collection corresponding to the requested name or "
        "ordinal: " +
        std::string(what));
}

// What the provider refuses when a column joins a table.
void checkColumn(const Column& c, const Table& table, const Catalog* catalog) {
    const std::string where =
        " (column " + quoted(c.Name()) + " of table " + quoted(table.Name()) + ")";
    if (c.Name().empty()) {
        throw AdoError("A column needs a name" + where);
    }
    // Types not named here pass unchecked through the default branch. A missing catalogue counts
    // as no particular format: it gets the lower binary and decimal limits and skips the Access 97
    // test.
    switch (c.Type()) {
        case adVarWChar:
        case adWChar:
        case adVarChar:
        case adChar:
            if (c.DefinedSize() < 1 || c.DefinedSize() > 255) {
                throw AdoError("Text size " + std::to_string(c.DefinedSize()) +
                               " is outside 1 to 255" + where);
            }
            break;
        case adBinary:
        case adVarBinary: {
            // Access 2007 and later files hold binary columns of up to 510 bytes (Access's own
            // MSysCompactError.ErrorRecid is one).
            const int most = catalog && catalog->engineType() >= kEngineAccess2007 ? 510 : 255;
            if (c.DefinedSize() < 0 || c.DefinedSize() > most) {
                throw AdoError("Binary size " + std::to_string(c.DefinedSize()) +
                               " is outside 1 to " + std::to_string(most) + where);
            }
            break;
        }
        case adNumeric:
        case adDecimal: {
            // Precision 0 means not given and counts as 18, so a scale of 18 still passes the
            // check below while 19 is refused.
            int precision = c.Precision() == 0 ? 18 : c.Precision();
            // A calculated decimal of an .accdb file reads as decimal(65,30) (see JetSchema).
            const int most = catalog && catalog->engineType() >= kEngineAccess2007 ? 65 : 28;
            if (precision < 1 || precision > most) {
                throw AdoError("Decimal precision " + std::to_string(c.Precision()) +
                               " is outside 1 to 28" + where);
            }
            if (c.NumericScale() > precision) {
                throw AdoError("Decimal scale " + std::to_string(c.NumericScale()) +
                               " is larger than its precision " + std::to_string(precision) +
                               where);
            }
            // Access 97 has no decimal type: such a column becomes Currency, which holds up to
            // 922,337,203,685,477.5807, so only when every value of the decimal fits: four
            // decimals at most, and fourteen digits before the point (fifteen would let
            // 999,999,999,999,999 in).
            if (catalog && catalog->engineType() == kEngineAccess97 &&
                !(c.NumericScale() <= 4 && precision - c.NumericScale() <= 14)) {
                // For example, decimal(18,4) leaves 14 digits before the point and is accepted,
                // while decimal(19,4) leaves 15 and ends here. So does a decimal with neither
                // precision nor scale given, which counts as decimal(18,0) and needs 18.
                throw AdoError(
                    "The Access 97 format has no decimal type, and Currency cannot hold "
                    "every value of decimal(" +
                    std::to_string(precision) + "," + std::to_string(c.NumericScale()) + ")" +
                    where + "; choose the Access 2000 format for this table");
            }
            break;
        }
        case adBigInt:
            // Large Number, in files of Access 2016 and later; a table of no catalogue is the
            // provider's own copy of one read from a file, which held it.
            if (!catalog || catalog->engineType() >= kEngineAccess2016) {
                break;
            }
            // A file older than Access 2016 refuses the type with the same message as the unsigned
            // integers.
            [[fallthrough]];
        case adUnsignedBigInt:
        case adUnsignedInt:
            throw AdoError("The Jet provider has no column type for ADO type " +
                           std::to_string(c.Type()) + where);
        default:
            break;
    }
}

}  // namespace

ColumnPtr Columns::Item(int index) const {
    if (index < 0 || index >= Count())
        notFound("column " + std::to_string(index));
    return items_[static_cast<size_t>(index)];
}

// Returns an empty pointer for an unknown name, so that callers can test for a column; Item raises
// instead.
ColumnPtr Columns::find(std::string_view name) const {
    for (const auto& c : items_) {
        if (sameIgnoringAsciiCase(c->Name(), name))
            return c;
    }
    return nullptr;
}

ColumnPtr Columns::Item(std::string_view name) const {
    if (auto c = find(name))
        return c;
    notFound("column " + quoted(name) + " of table " + quoted(owner_.Name()));
}

void Columns::Append(const ColumnPtr& column, int, int) {
    if (!column)
        throw AdoError("Columns.Append needs a column");
    if (find(column->Name())) {
        throw AdoError("Object is already in collection. Cannot append: column " +
                       quoted(column->Name()) + " of table " + quoted(owner_.Name()));
    }
    // The column's own catalogue takes precedence over the table's when choosing the format
    // limits. The local shared pointer keeps the catalogue alive while checkColumn uses the raw
    // one.
    auto catalog = column->ParentCatalog() ? column->ParentCatalog() : owner_.ParentCatalog();
    checkColumn(*column, owner_, catalog.get());
    // Runs only after the checks, so a refused column is not tied to the catalogue.
    if (!column->ParentCatalog() && catalog)
        column->SetParentCatalog(catalog);
    // The list shares the object with the caller; changes made to the column afterwards are not
    // checked again.
    items_.push_back(column);
}

void Columns::Append(const std::string& name, int type, int definedSize) {
    auto c = std::make_shared<Column>();
    c->SetName(name);
    c->SetType(type);
    c->SetDefinedSize(definedSize);
    // Set before the call below, so that the overload taking a column object checks against this
    // catalogue. That overload also does the name and size checks.
    if (auto catalog = owner_.ParentCatalog())
        c->SetParentCatalog(catalog);
    Append(c);
}

IndexPtr Indexes::Item(int index) const {
    if (index < 0 || index >= Count())
        notFound("index " + std::to_string(index));
    return items_[static_cast<size_t>(index)];
}

IndexPtr Indexes::Item(std::string_view name) const {
    for (const auto& i : items_) {
        if (sameIgnoringAsciiCase(i->Name(), name))
            return i;
    }
    notFound("index " + quoted(name) + " of table " + quoted(owner_.Name()));
}

// The index is checked against those already listed, then against the table's columns, and is
// listed last. Nothing here writes to the file.
void Indexes::Append(const IndexPtr& index) {
    if (!index)
        throw AdoError("Indexes.Append needs an index");
    const std::string where =
        " (index " + quoted(index->Name()) + " of table " + quoted(owner_.Name()) + ")";
    if (index->Name().empty())
        throw AdoError("An index needs a name" + where);
    for (const auto& i : items_) {
        // Jet compares object names without regard to case.
        if (sameIgnoringAsciiCase(i->Name(), index->Name())) {
            throw AdoError("Object is already in collection. Cannot append: an index named " +
                           quoted(i->Name()) + " exists" + where);
        }
        // Only a second primary key is refused; any number of other indexes may stand beside one.
        if (index->PrimaryKey() && i->PrimaryKey()) {
            throw AdoError("The table already has a primary key " + quoted(i->Name()) + where);
        }
    }
    if (index->Columns().Count() == 0)
        throw AdoError("An index needs at least one column" + where);
    if (index->Columns().Count() > 10)
        throw AdoError("An index can hold at most 10 columns" + where);
    for (int i = 0; i < index->Columns().Count(); ++i) {
        const std::string& name = index->Columns().Item(i)->Name();
        // The type tested below comes from the table's column, not from the index's own entry,
        // which is used here only for its name.
        ColumnPtr column = owner_.GetColumns().find(name);
        if (!column) {
            throw AdoError("Column " + quoted(name) + " is not in the table" + where);
        }
        switch (column->Type()) {
            case adLongVarBinary:
                throw AdoError("An OLE object column (" + quoted(name) + ") cannot be indexed" +
                               where);
            default:
                break;
        }
    }
    // The count is taken before adding: with 31 indexes listed one more fits, with 32 the next is
    // refused.
    if (Count() >= 32)
        throw AdoError("A table can hold at most 32 indexes" + where);
    items_.push_back(index);
}

KeyPtr Keys::Item(int index) const {
    if (index < 0 || index >= Count())
        notFound("key " + std::to_string(index));
    return items_[static_cast<size_t>(index)];
}

KeyPtr Keys::Item(std::string_view name) const {
    for (const auto& k : items_) {
        if (sameIgnoringAsciiCase(k->Name(), name))
            return k;
    }
    notFound("key " + quoted(name) + " of table " + quoted(owner_.Name()));
}

// Everything that can be judged from the key and its own table is checked before the catalogue is
// asked to do anything. Whether the related table exists is not looked at here.
void Keys::Append(const KeyPtr& key) {
    if (!key)
        throw AdoError("Keys.Append needs a key");
    const std::string where =
        " (key " + quoted(key->Name()) + " of table " + quoted(owner_.Name()) + ")";
    if (key->Name().empty())
        throw AdoError("A key needs a name" + where);
    if (key->Type() != adKeyForeign) {
        throw AdoError(
            "This provider makes primary and unique keys as indexes; Keys takes "
            "foreign keys" +
            where);
    }
    if (key->RelatedTable().empty())
        throw AdoError("A foreign key needs a related table" + where);
    if (key->Columns().Count() == 0)
        throw AdoError("A key needs at least one column" + where);
    for (const auto& k : items_) {
        if (sameIgnoringAsciiCase(k->Name(), key->Name())) {
            throw AdoError("Object is already in collection. Cannot append: a key named " +
                           quoted(k->Name()) + " exists" + where);
        }
    }
    for (int i = 0; i < key->Columns().Count(); ++i) {
        const Column& c = *key->Columns().Item(i);
        // Both ends of each pair are needed: the column must be in this table, and it must name
        // its counterpart in the related table.
        if (!owner_.GetColumns().find(c.Name()))
            throw AdoError("Column " + quoted(c.Name()) + " is not in the table" + where);
        if (c.RelatedColumn().empty())
            throw AdoError("Column " + quoted(c.Name()) + " names no related column" + where);
    }
    if (owner_.stored()) {
        // The table holds its catalogue weakly, so this is empty when none was set and also when
        // the catalogue has since been destroyed.
        auto catalog = owner_.ParentCatalog();
        if (!catalog)
            throw AdoError("The table is in no catalogue" + where);
        // Comes before the key is listed: if the catalogue raises, Keys does not show a
        // relationship that was not made. For a table not yet stored this step is skipped and the
        // key is only kept in memory.
        catalog->appendKey(owner_, *key);
    }
    items_.push_back(key);
}

}  // namespace velunder::adox
