/*
 * Finds properties by name or by position, in the order they were added; the name lookups all end
 * in the non-const find, a linear scan.
 */
#include "adox/Properties.h"

#include "adox/AdoError.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

Property* Properties::find(std::string_view name) {
    // Of two entries with the same name the earlier wins. The pointer leads into the vector, so a
    // later add or clear can invalidate it.
    for (auto& p : items_) {
        if (sameIgnoringAsciiCase(p.Name(), name))
            return &p;
    }
    return nullptr;
}

const Property* Properties::find(std::string_view name) const {
    // The cast only selects the other overload, which changes nothing itself.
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
