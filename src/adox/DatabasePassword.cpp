#include "adox/DatabasePassword.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/crypt/PageDecryptor.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"
#include "jet/page/PageFile.h"

namespace velunder::adox {

namespace {

// Whether the pages of an encrypted file open with `password`: nothing when they open, else the
// engine's reason.
std::optional<std::string> pageLock(std::span<const uint8_t> headerPage, const std::string& path,
                                    const std::optional<std::string>& password) {
    try {
        jet::openPageDecryptor(headerPage, password, path);
        return std::nullopt;
    } catch (const jet::JetError& e) {
        return std::string(e.what());
    }
}

}  // namespace

DatabasePasswordCheck checkDatabasePassword(const std::string& path, const std::string& password) {
    jet::Header header;
    std::vector<uint8_t> first;
    try {
        jet::PageFile file = jet::PageFile::openFile(path);
        // The whole first page: Access 2007 and later describe their encryption past 0x100.
        first.resize(std::min<uint64_t>(file.sizeBytes(), 4096));
        file.readAt(0, first.data(), first.size());
        header = jet::parseHeader(first);
    } catch (const jet::JetError&) {
        return DatabasePasswordCheck::NotProtected;
    }
    if (header.encryptionKey != 0) {
        // Office encryption (Access 2007 and later) locks the pages with the password; the older
        // schemes need none. Any other fault is left for the opening to name.
        jet::applyHeaderMask(first, header.version);
        const auto locked = pageLock(first, path, std::nullopt);
        if (locked && locked->find("give the password") != std::string::npos) {
            if (password.empty()) {
                return DatabasePasswordCheck::Wrong;
            }
            const auto opened = pageLock(first, path, password);
            if (!opened) {
                return DatabasePasswordCheck::Matches;
            }
            return opened->find("password given is wrong") != std::string::npos
                       ? DatabasePasswordCheck::Wrong
                       : DatabasePasswordCheck::NotProtected;
        }
    }
    if (!header.hasPassword) {
        return DatabasePasswordCheck::NotProtected;
    }
    return password == header.password ? DatabasePasswordCheck::Matches
                                       : DatabasePasswordCheck::Wrong;
}

}  // namespace velunder::adox
