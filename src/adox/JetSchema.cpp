/*
 * Translates table structure between the engine's definitions and the ADOX-shaped objects.
 * tableFromDef builds a Table with its columns, then its indexes and foreign keys, which look
 * their columns up in it by name. designFromTable makes the engine's design of columns and indexes
 * from such a Table; foreign keys are not part of that design and are turned into relationships
 * one by one by relationshipFromKey. fieldTarget gives toJetValue the limits of a stored column.
 * What Jet cannot express is reported as an AdoError.
 */
#include "adox/JetSchema.h"

#include <algorithm>

#include "adox/AdoError.h"
#include "adox/ChildTables.h"
#include "common/AsciiCase.h"
#include "common/OleDate.h"

namespace velunder::adox {

namespace {

using jet::ColumnType;

// A property the file does not hold comes back as an empty Variant.
Variant propertyValue(const jet::PropertyList& list, std::string_view name) {
    const jet::Property* p = jet::findProperty(list, name);
    return p ? fromJetValue(p->value) : Variant();
}

// The definition counts bytes, ADO counts characters: 100 bytes at 2 per character make 50.
int textChars(const jet::ColumnDef& c, const jet::Format& format) {
    return c.length / int(format.column.textBytesPerChar);
}

// A default as Jet keeps it: an expression. Text becomes a quoted string literal so that Access
// computes the value that was meant; dates become date literals.
std::string defaultExpression(const Variant& v, ColumnType type) {
    // Dates are handled before the column type is looked at, so a date given to a text column also
    // becomes a date literal.
    if (v.holds<DateValue>()) {
        auto c = fromOleDate(v.get<DateValue>().days);
        if (!c)
            throw AdoError("Default date/time value is out of range");
        return "#" + formatDateTime(*c) + "#";
    }
    std::string text = v.toText();
    if (type == ColumnType::Text || type == ColumnType::Memo) {
        // Text already enclosed in double quotes is taken for a finished literal and kept. The
        // length test stops a lone quote from serving as both ends. Other text is wrapped with its
        // quotes doubled: say "hi" becomes "say ""hi""".
        bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
        if (!quoted) {
            std::string q = "\"";
            for (char ch : text) {
                q += ch;
                if (ch == '"')
                    q += '"';
            }
            return q + "\"";
        }
    }
    // Other column types keep the text as an expression, so Now() on a date column stays a call
    // and does not become a string.
    return text;
}

// Picks the column type for an ADO type, given what the file's engine version can hold. Several
// ADO types share one Jet type, so reading the column back may give a different ADO type:
// adTinyInt returns as adSmallInt.
ColumnType jetType(const Column& c, int engineType) {
    switch (c.Type()) {
        case adBoolean:
            return ColumnType::Boolean;
        case adUnsignedTinyInt:
            return ColumnType::Byte;
        case adTinyInt:  // signed bytes need a 16-bit column to keep their values
        case adSmallInt:
            return ColumnType::Integer;
        case adInteger:
        // Unsigned 16-bit values reach 65535, beyond the 32767 of an Integer column.
        case adUnsignedSmallInt:
            return ColumnType::Long;
        case adSingle:
            return ColumnType::Single;
        case adDouble:
            return ColumnType::Double;
        case adCurrency:
            return ColumnType::Currency;
        case adDBTimeStamp:
            // A time stamp with digits of a second is Date/Time Extended where the file has it.
            if (c.NumericScale() > 0 && engineType >= kEngineAccess2016) {
                return ColumnType::DateTimeExt;
            }
            return ColumnType::DateTime;
        case adDate:
        case adDBDate:
        case adDBTime:
            return ColumnType::DateTime;
        case adDecimal:
        case adNumeric:
            // Access 97 files have no decimal type, so currency stands in, with its 4 decimals.
            // toJetValue then refuses values that need more.
            return engineType == kEngineAccess97 ? ColumnType::Currency : ColumnType::Numeric;
        // Fixed and variable text end up alike here; designFromTable takes the difference from the
        // "Fixed Length" property.
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            return ColumnType::Text;
        case adLongVarChar:
        case adLongVarWChar:
            return ColumnType::Memo;
        case adBinary:
        case adVarBinary:
            return ColumnType::Binary;
        case adLongVarBinary:
            return ColumnType::Ole;
        case adGUID:
            return ColumnType::Guid;
        case adBigInt:
            // Older files have no 64-bit integer column. The type then falls through to the error
            // instead of being narrowed.
            if (engineType >= kEngineAccess2016) {
                return ColumnType::BigInt;
            }
            [[fallthrough]];
        default:
            throw AdoError("Column \"" + c.Name() +
                           "\": the Jet provider has no type for ADO type " +
                           std::to_string(c.Type()));
    }
}

}  // namespace

DataTypeEnum adoType(const jet::ColumnDef& c) {
    switch (c.type) {
        case ColumnType::Boolean:
            return adBoolean;
        case ColumnType::Byte:
            return adUnsignedTinyInt;
        case ColumnType::Integer:
            return adSmallInt;
        case ColumnType::Long:
            return adInteger;
        case ColumnType::Currency:
            return adCurrency;
        case ColumnType::Single:
            return adSingle;
        case ColumnType::Double:
            return adDouble;
        case ColumnType::DateTime:
            return adDate;
        case ColumnType::Binary:
            return adVarBinary;
        // Fixed-length text is reported as variable too; tableFromDef records the difference in
        // "Fixed Length".
        case ColumnType::Text:
            return adVarWChar;
        case ColumnType::Ole:
            return adLongVarBinary;
        case ColumnType::Memo:
            return adLongVarWChar;
        case ColumnType::Guid:
            return adGUID;
        case ColumnType::Numeric:
            return adNumeric;
        case ColumnType::BigInt:
            return adBigInt;
        // jetType turns this back into DateTimeExt only when the scale is above 0, which is why
        // tableFromDef sets one.
        case ColumnType::DateTimeExt:
            return adDBTimeStamp;
        case ColumnType::Complex:
            return adEmpty;
    }
    // The switch has no default, so a compiler can warn when a new column type lacks a case.
    return adEmpty;
}

FieldTarget fieldTarget(const jet::ColumnDef& c, const jet::Format& format) {
    FieldTarget t;
    t.name = c.name;
    t.type = c.type;
    // toJetValue compares text with a length in characters and binary with one in bytes, so only
    // Text is converted.
    t.length = c.type == ColumnType::Text ? textChars(c, format) : c.length;
    t.precision = c.precision;
    t.scale = c.scale;
    // The table name stays empty, and refusals leave it out unless the caller fills it in.
    return t;
}

// Builds the whole table or throws. The relationships may include those of other tables; only the
// ones starting from this table become keys.
TablePtr tableFromDef(const jet::TableDef& def, const jet::Format& format,
                      const CatalogPtr& catalog,
                      const std::vector<jet::Relationship>& relationships) {
    auto table = std::make_shared<Table>();
    table->SetName(def.name);
    table->SetParentCatalog(catalog);
    const bool keepIds = keepsComplexIds(def);
    for (const auto& c : def.columns) {
        if (!c.knownType()) {
            throw AdoError("Column \"" + c.name + "\" of table \"" + def.name +
                           "\" has a type this provider does not know (code " +
                           std::to_string(c.typeCode) + ")");
        }
        // Complex columns leave as tables of their own (ChildTables.h); a table without a
        // primary key keeps them as the ids its rows' values are linked by.
        if (c.type == ColumnType::Complex && !keepIds) {
            continue;
        }
        auto col = std::make_shared<Column>();
        col->SetName(c.name);
        // A complex column that is kept holds just the linking id, and fromJetValue returns that
        // as an integer.
        col->SetType(c.type == ColumnType::Complex ? adInteger : adoType(c));
        switch (c.type) {
            case ColumnType::Text:
                col->SetDefinedSize(textChars(c, format));
                break;
            case ColumnType::Binary:
                col->SetDefinedSize(c.length);
                break;
            case ColumnType::Numeric:
                if (c.isCalculated()) {
                    // Each stored result has its own scale (up to 28 digits): decimal(65,30)
                    // holds every one of them exactly.
                    col->SetPrecision(65);
                    col->SetNumericScale(30);
                } else {
                    col->SetPrecision(c.precision);
                    col->SetNumericScale(c.scale);
                }
                break;
            case ColumnType::Currency:
                // Currency is a 64-bit count of ten-thousandths, at most 922337203685477.5807: 19
                // digits, 4 of them decimals.
                col->SetPrecision(19);
                col->SetNumericScale(4);
                break;
            case ColumnType::DateTimeExt:
                col->SetNumericScale(7);  // digits of a second: 100-nanosecond units
                break;
            default:
                col->SetDefinedSize(c.length);
                break;
        }
        col->bindProvider();
        col->SetParentCatalog(catalog);
        Properties& p = col->GetProperties();
        p.Item("Nullable").SetValue(c.nullable());
        // An autonumber of another type, such as a replication ID, is not reported as a counter;
        // designFromTable allows counting only in Long columns.
        p.Item("Autoincrement").SetValue(c.isAutoNumber() && c.type == ColumnType::Long);
        p.Item("Default").SetValue(propertyValue(c.properties, "DefaultValue"));
        p.Item("Description").SetValue(propertyValue(c.properties, "Description"));
        Variant azl = propertyValue(c.properties, "AllowZeroLength");
        p.Item("Jet OLEDB:Allow Zero Length")
            .SetValue(!azl.isEmpty() && !azl.isNull() && azl.toBool());
        p.Item("Jet OLEDB:Compressed UNICODE Strings").SetValue(c.compressedUnicode());
        p.Item("Jet OLEDB:Hyperlink").SetValue(c.isHyperlink());
        if (c.isCalculated()) {
            p.Item("Jet OLEDB:Expression").SetValue(propertyValue(c.properties, "Expression"));
        }
        p.Item("Fixed Length").SetValue(c.type == ColumnType::Text && c.isFixed());
        p.Item("Jet OLEDB:Column Validation Rule")
            .SetValue(propertyValue(c.properties, "ValidationRule"));
        p.Item("Jet OLEDB:Column Validation Text")
            .SetValue(propertyValue(c.properties, "ValidationText"));
        if (c.isAutoNumber() && c.type == ColumnType::Long) {
            // The next number to hand out: after a last value of 41 the seed is 42.
            // designFromTable passes it on, so a table made from this one continues the count.
            p.Item("Seed").SetValue(static_cast<int32_t>(def.lastAutoNumber + 1));
        }
        table->GetColumns().Append(col);
    }
    for (const auto& i : def.indexes) {
        if (i.foreignKey() || i.relationshipSide != 0) {
            continue;  // a relationship's own index, shown by its key
        }
        // Such an index would name a column that was skipped above. When the ids are kept the
        // column exists, and so the index stays.
        if (!keepIds &&
            std::any_of(i.columns.begin(), i.columns.end(), [&](const jet::IndexColumn& ic) {
                const jet::ColumnDef* c = def.columnByNumber(ic.columnNumber);
                return c && c->isComplex();
            })) {
            continue;  // on a complex column that left as a table of its own
        }
        auto index = std::make_shared<Index>();
        index->SetName(i.name);
        for (size_t k = 0; k < i.columns.size(); ++k) {
            const auto& ic = i.columns[k];
            // A name not found among the columns is still listed, described as text of size 0.
            ColumnPtr col = table->GetColumns().find(ic.name);
            index->Columns().Append(ic.name, col ? col->Type() : adVarWChar,
                                    col ? col->DefinedSize() : 0);
            // The engine stores ascending and the ADO side descending, hence the negation. It must
            // follow Append, which creates the entry to be set.
            index->Columns().setDescending(static_cast<int>(k), !ic.ascending);
        }
        index->SetPrimaryKey(i.primaryKey());
        // A primary key is unique even if the file does not flag it so.
        index->SetUnique(i.unique() || i.primaryKey());
        // An index that both ignores nulls and requires values shows as ignoring them, because
        // that test comes first.
        index->SetIndexNulls(i.ignoreNulls() ? adIndexNullsIgnore
                             : i.required()  ? adIndexNullsDisallow
                                             : adIndexNullsAllow);
        table->GetIndexes().Append(index);
    }
    for (const auto& r : relationships) {
        // Names are compared without regard to case. The key belongs to the referencing table; the
        // referenced one gets none for it.
        if (!sameIgnoringAsciiCase(r.table, def.name)) {
            continue;
        }
        auto key = std::make_shared<Key>();
        key->SetName(r.name);
        key->SetType(adKeyForeign);
        key->SetRelatedTable(r.referencedTable);
        for (size_t k = 0; k < r.columns.size(); ++k) {
            ColumnPtr col = table->GetColumns().find(r.columns[k]);
            key->Columns().Append(r.columns[k], col ? col->Type() : adVarWChar,
                                  col ? col->DefinedSize() : 0);
            // The two column lists are matched by position, so entry k of one refers to entry k of
            // the other.
            key->Columns().Item(static_cast<int>(k))->SetRelatedColumn(r.referencedColumns[k]);
        }
        key->SetUpdateRule(r.cascadeUpdates() ? adRICascade : adRINone);
        // Jet keeps these rules as separate flags, ADO as one value. If both are set, cascading
        // the deletion wins over setting null.
        key->SetDeleteRule(r.cascadeDeletes() ? adRICascade
                           : r.cascadeNull()  ? adRISetNull
                                              : adRINone);
        key->SetEnforced(r.enforced());
        table->GetKeys().load(key);
    }
    return table;
}

// The reverse of the key part of tableFromDef. Each rule adds its flag, and a rule with no Jet
// counterpart throws, so the caller never gets a relationship weaker than the key asked for.
jet::RelationshipDesign relationshipFromKey(const Table& table, const Key& key) {
    const std::string where =
        "foreign key \"" + key.Name() + "\" of table \"" + table.Name() + "\"";
    jet::RelationshipDesign s;
    s.name = key.Name();
    s.table = table.Name();
    s.referencedTable = key.RelatedTable();
    for (int i = 0; i < key.Columns().Count(); ++i) {
        s.columns.push_back(key.Columns().Item(i)->Name());
        s.referencedColumns.push_back(key.Columns().Item(i)->RelatedColumn());
    }
    switch (key.UpdateRule()) {
        case adRINone:
            break;
        case adRICascade:
            s.flags |= jet::kRelationCascadeUpdates;
            break;
        // Covers both set-null and set-default: Jet has no such action for a changed key, though
        // it can set null on deletion.
        default:
            throw AdoError("The " + where +
                           " sets its columns to null or to their default when the related row "
                           "changes; Jet can only cascade the change or refuse it");
    }
    switch (key.DeleteRule()) {
        case adRINone:
            break;
        case adRICascade:
            s.flags |= jet::kRelationCascadeDeletes;
            break;
        case adRISetNull:
            s.flags |= jet::kRelationCascadeNull;
            break;
        case adRISetDefault:
            throw AdoError("The " + where +
                           " sets its columns to their default when the related row is deleted; "
                           "Jet can only cascade the deletion, set to null or refuse it");
    }
    if (!key.Enforced()) {
        // Runs after both rules, while the flags hold nothing but cascades. The not-enforced flag
        // must be added after this test, or it would trip it.
        if (s.flags != 0) {
            throw AdoError("The " + where + " cascades, which Jet does only when it enforces it");
        }
        s.flags |= jet::kRelationNotEnforced;
    }
    return s;
}

// Builds the design that a new table is created from. The engine version matters because it
// decides the column types and whether text can be compressed.
jet::TableDesign designFromTable(const Table& table, int engineType) {
    jet::TableDesign design;
    design.name = table.Name();
    for (int i = 0; i < table.GetColumns().Count(); ++i) {
        const Column& c = *table.GetColumns().Item(i);
        jet::ColumnDesign s;
        s.name = c.Name();
        s.type = jetType(c, engineType);
        const Properties* props = &c.GetProperties();
        // Reads a property by name; one the column does not have gives an empty Variant.
        auto prop = [&](std::string_view name) {
            const Property* p = props ? props->find(name) : nullptr;
            return p ? p->Value() : Variant();
        };
        // A missing or null property counts as not set.
        auto flag = [&](std::string_view name) {
            Variant v = prop(name);
            return !v.isEmpty() && !v.isNull() && v.toBool();
        };
        switch (s.type) {
            case ColumnType::Text:
                s.length = static_cast<uint16_t>(c.DefinedSize());
                break;
            case ColumnType::Binary:
                // A size of 0 means none was given, and 255 bytes are used.
                s.length = static_cast<uint16_t>(c.DefinedSize() == 0 ? 255 : c.DefinedSize());
                break;
            case ColumnType::Numeric:
                // A precision of 0 likewise means none was given and becomes 18, the default of
                // FieldTarget.
                s.precision = static_cast<uint8_t>(c.Precision() == 0 ? 18 : c.Precision());
                s.scale = c.NumericScale();
                break;
            default:
                break;
        }
        s.autoIncrement = flag("Autoincrement");
        if (s.autoIncrement) {
            if (s.type != ColumnType::Long) {
                throw AdoError("Column \"" + c.Name() + "\": only a long integer column can count");
            }
            // A missing seed or increment counts as 1.
            s.seed = static_cast<int32_t>(
                std::stol(prop("Seed").isEmpty() ? "1" : prop("Seed").toText()));
            s.increment = static_cast<int32_t>(
                std::stol(prop("Increment").isEmpty() ? "1" : prop("Increment").toText()));
        }
        // A column without a true "Nullable" property becomes required, so leaving the property
        // unset is not the same as allowing nulls.
        s.required = !flag("Nullable");
        if (s.autoIncrement)
            s.required = false;  // a counter fills itself; Jet keeps no Required
        s.allowZeroLength = flag("Jet OLEDB:Allow Zero Length");
        s.fixedLength = s.type == ColumnType::Text && flag("Fixed Length");
        // Compressed Unicode came with the Access 2000 format, so the flag is dropped for Access
        // 97.
        s.compressedUnicode =
            engineType != kEngineAccess97 && flag("Jet OLEDB:Compressed UNICODE Strings");
        Variant def = prop("Default");
        // Needs the Jet type found above, since text defaults are quoted and others are not. An
        // empty or null default leaves the design without one.
        if (!def.isEmpty() && !def.isNull())
            s.defaultValue = defaultExpression(def, s.type);
        Variant desc = prop("Description");
        if (!desc.isEmpty() && !desc.isNull())
            s.description = desc.toText();
        Variant rule = prop("Jet OLEDB:Column Validation Rule");
        if (!rule.isEmpty() && !rule.isNull())
            s.validationRule = rule.toText();
        design.columns.push_back(std::move(s));
    }
    for (int i = 0; i < table.GetIndexes().Count(); ++i) {
        const Index& x = *table.GetIndexes().Item(i);
        jet::IndexDesign s;
        s.name = x.Name();
        for (int k = 0; k < x.Columns().Count(); ++k) {
            // The second member says ascending, so the ADO flag is negated as in tableFromDef.
            s.columns.push_back({x.Columns().Item(k)->Name(), !x.Columns().descending(k)});
        }
        s.primaryKey = x.PrimaryKey();
        s.unique = x.Unique() || x.PrimaryKey();
        // Both ignoring settings become one flag, so adIndexNullsIgnoreAny reads back as
        // adIndexNullsIgnore.
        s.ignoreNulls =
            x.IndexNulls() == adIndexNullsIgnore || x.IndexNulls() == adIndexNullsIgnoreAny;
        // A primary key requires values whatever its null setting says. A new Index starts as
        // adIndexNullsDisallow, so an index whose setting was left alone is required too.
        s.required = x.PrimaryKey() || x.IndexNulls() == adIndexNullsDisallow;
        design.indexes.push_back(std::move(s));
    }
    return design;
}

}  // namespace velunder::adox
