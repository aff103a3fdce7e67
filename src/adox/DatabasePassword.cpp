#include "adox/DatabasePassword.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "jet/api/Errors.h"
#include "jet/api/Reading.h"

namespace velunder::adox {

namespace {

// Whether the pages of an encrypted file open with `password`: nothing when they open, else the
// kind of the engine's refusal.
std::optional<jet::JetErrorKind> pageLock(std::span<const uint8_t> headerPage,
                                          const std::string& path,
                                          const std::optional<std::string>& password) {
    try {
        jet::openPageDecryptor(headerPage, password, path);
        return std::nullopt;
    } catch (const jet::JetError& e) {
        return e.kind();
    }
}

}  // namespace

DatabasePasswordCheck checkDatabasePassword(const std::string& path, const std::string& password) {
    jet::HeaderPage first;
    try {
        first = jet::readHeaderPage(jet::PageFile::openFile(path));
    } catch (const jet::JetError&) {
        return DatabasePasswordCheck::NotProtected;
    }
    const jet::Header& header = first.header;
    if (header.encryptionKey != 0) {
        // Office encryption (Access 2007 and later) locks the pages with the password; the older
        // schemes need none. Any other fault is left for the opening to name.
        if (pageLock(first.bytes, path, std::nullopt) == jet::JetErrorKind::PasswordNeeded) {
            if (password.empty()) {
                return DatabasePasswordCheck::Wrong;
            }
            const auto opened = pageLock(first.bytes, path, password);
            if (!opened) {
                return DatabasePasswordCheck::Matches;
            }
            return opened == jet::JetErrorKind::PasswordWrong ? DatabasePasswordCheck::Wrong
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
