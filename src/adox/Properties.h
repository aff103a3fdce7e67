#pragma once

// A provider property collection: named values looked up without regard to case. The provider
// fixes which names exist; asking for any other name is an error.

#include <string>
#include <string_view>
#include <vector>

#include "adox/Variant.h"

namespace velunder::adox {

class Property {
  public:
    Property(std::string name, Variant value) : name_(std::move(name)), value_(std::move(value)) {}
    const std::string& Name() const { return name_; }
    const Variant& Value() const { return value_; }
    void SetValue(Variant v) { value_ = std::move(v); }

  private:
    std::string name_;
    Variant value_;
};

class Properties {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    Property& Item(int index);
    Property& Item(std::string_view name);
    const Property& Item(std::string_view name) const;
    // The property of that name, or nullptr.
    const Property* find(std::string_view name) const;
    Property* find(std::string_view name);

    void add(std::string name, Variant value) {
        items_.emplace_back(std::move(name), std::move(value));
    }
    void clear() { items_.clear(); }

  private:
    std::vector<Property> items_;
};

}  // namespace velunder::adox
