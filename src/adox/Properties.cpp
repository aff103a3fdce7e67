#include "adox/Properties.h"

#include "adox/AdoError.h"

namespace velunder::adox {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80 ? std::tolower(x) != std::tolower(y) : x != y)
            return false;
    }
    return true;
}

Property* Properties::find(std::string_view name) {
    for (auto& p : items_) {
        if (sameName(p.Name(), name))
            return &p;
    }
    return nullptr;
}

const Property* Properties::find(std::string_view name) const {
    return const_cast<Properties*>(this)->find(name);
}

Property& Properties::Item(std::string_view name) {
    if (Property* p = find(name))
        return *p;
    throw AdoError(
        "Item cannot be found in the collection corresponding to the requested name or "
        "ordinal: property \"" +
        std::string(name) + "\"");
}

const Property& Properties::Item(std::string_view name) const {
    return const_cast<Properties*>(this)->Item(name);
}

Property& Properties::Item(int index) {
    if (index < 0 || index >= Count()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name or "
            "ordinal: property " +
            std::to_string(index));
    }
    return items_[static_cast<size_t>(index)];
}

}  // namespace velunder::adox
