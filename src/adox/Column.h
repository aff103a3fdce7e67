#pragma once

// ADOX-shaped column: name, ADO type, sizes and the provider's column properties. A column reaches
// the provider's properties only once it knows its catalogue (ParentCatalog), as with the real
// provider.

#include <memory>
#include <string>

#include "adox/DataType.h"
#include "adox/Properties.h"

namespace velunder::adox {

class Catalog;

class Column {
  public:
    Column() = default;

    std::shared_ptr<Catalog> ParentCatalog() const { return catalog_.lock(); }
    // Binds the column to a catalogue and so to its provider's property set.
    void SetParentCatalog(const std::shared_ptr<Catalog>& catalog);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    DataTypeEnum Type() const { return type_; }
    void SetType(int type);
    int DefinedSize() const { return definedSize_; }
    void SetDefinedSize(int size) { definedSize_ = size; }
    int Precision() const { return precision_; }
    void SetPrecision(int p) { precision_ = p; }
    uint8_t NumericScale() const { return scale_; }
    void SetNumericScale(int s);
    // In a key: the column of the related table this one names.
    const std::string& RelatedColumn() const { return relatedColumn_; }
    void SetRelatedColumn(std::string c) { relatedColumn_ = std::move(c); }

    // The provider's properties: "Nullable", "Default", "AutoIncrement", "Seed", "Increment",
    // "Jet OLEDB:Allow Zero Length", "Jet OLEDB:Compressed UNICODE Strings" and the rest.
    Properties& GetProperties();
    const Properties& GetProperties() const;

    // Attaches the provider's property set without a catalogue (for columns read from a file).
    void bindProvider();

    // Convenience readers of the properties, with the provider's defaults.
    bool nullable() const;
    bool autoIncrement() const;

    // The names the Jet provider knows for a column.
    static void addProviderProperties(Properties& p);

  private:
    std::weak_ptr<Catalog> catalog_;
    bool bound_ = false;
    std::string name_;
    DataTypeEnum type_ = adVarWChar;
    int definedSize_ = 0;
    int precision_ = 0;
    uint8_t scale_ = 0;
    std::string relatedColumn_;
    Properties properties_;
};

using ColumnPtr = std::shared_ptr<Column>;

}  // namespace velunder::adox
