#include "adox/DatabasePassword.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "jet/format/JetError.h"
#include "jet/page/Header.h"
#include "jet/page/PageFile.h"

namespace velunder::adox {

DatabasePasswordCheck checkDatabasePassword(const std::string& path, const std::string& password) {
    jet::Header header;
    try {
        jet::PageFile file = jet::PageFile::openFile(path);
        std::vector<uint8_t> first(std::min<uint64_t>(file.sizeBytes(), 0x100));
        file.readAt(0, first.data(), first.size());
        header = jet::parseHeader(first);
    } catch (const jet::JetError&) {
        return DatabasePasswordCheck::NotProtected;
    }
    // An encrypted file is refused whatever the password; asking for one would only mislead.
    if (!header.hasPassword || header.encryptionKey != 0) {
        return DatabasePasswordCheck::NotProtected;
    }
    return password == header.password ? DatabasePasswordCheck::Matches
                                       : DatabasePasswordCheck::Wrong;
}

}  // namespace velunder::adox
