#pragma once

// Access files protected by a database password, for the tests of asking for it. Needs
// velunder_jet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/page/Header.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::test {

// Gives a Jet 4 file a database password the way Access stores it: UCS-2 at 0x42 of the header,
// under the header mask and the integer part of the creation date.
inline void setJet4DatabasePassword(const std::filesystem::path& file, const std::string& ascii) {
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const jet::Header h = jet::parseHeader(bytes);
    ASSERT_EQ(h.version, jet::JetVersion::Jet4);
    ASSERT_LE(ascii.size(), 20u);
    jet::applyHeaderMask(bytes, h.version);
    const auto mask = static_cast<uint32_t>(static_cast<int32_t>(h.creationDate));
    for (size_t i = 0; i < 40; ++i) {
        const uint8_t plain =
            (i % 2 == 0 && i / 2 < ascii.size()) ? static_cast<uint8_t>(ascii[i / 2]) : 0;
        bytes[0x42 + i] = plain ^ static_cast<uint8_t>(mask >> (8 * (i % 4)));
    }
    jet::applyHeaderMask(bytes, h.version);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A new Jet 4 file with one table, Items (one text column, no rows), and that password.
inline void makeProtectedFile(const std::filesystem::path& file, const std::string& ascii) {
    jet::DatabaseWriter writer(file, jet::JetVersion::Jet4);
    jet::TableDesign items;
    items.name = "Items";
    items.columns.emplace_back().name = "name";
    writer.createTable(items);
    writer.close();
    setJet4DatabasePassword(file, ascii);
}

}  // namespace velunder::test
