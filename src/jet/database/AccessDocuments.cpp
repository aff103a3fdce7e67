/*
 * Counts the catalog entries of five Access document types and joins the non-zero counts into one
 * line of text.
 */
#include "jet/database/AccessDocuments.h"

#include <cstdint>

namespace velunder::jet {

std::string accessDocumentCounts(const Database& db) {
    struct Kind {
        uint16_t type;
        const char* one;
        const char* many;
        size_t count = 0;
    };
    // The order here is the order of the text.
    Kind kinds[] = {{0x8000, "form", "forms"},
                    {0x8004, "report", "reports"},
                    {0x8002, "macro", "macros"},
                    {0x8007, "module", "modules"},
                    {0x800C, "data access page", "data access pages"}};
    for (const CatalogEntry& e : db.catalog()) {
        for (Kind& k : kinds) {
            // The signed type holds 0x8000 as -32768, which would not equal 32768 without the
            // cast.
            k.count += static_cast<uint16_t>(e.type) == k.type ? 1 : 0;
        }
    }
    std::string out;
    for (const Kind& k : kinds) {
        if (k.count > 0) {
            out += (out.empty() ? "" : ", ") + std::to_string(k.count) + " " +
                   (k.count == 1 ? k.one : k.many);
        }
    }
    return out;
}

}  // namespace velunder::jet
