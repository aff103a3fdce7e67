// The question a single-file copy asks when its file exists: replace the file, add the tables to
// it (asking once what becomes of the tables it has already), or cancel.

#include <QStringList>
#include <filesystem>
#include <system_error>

#include "app/FormMain.h"
#include "common/AsciiCase.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "verify/Verify.h"

namespace velunder::app {

// Settles what a single-file copy does with a target that already exists, and later words the
// receipt of a copy that added tables to it. The two methods share the module's IntoExisting and
// the list of server tables: the question fills both, and the receipt reads them back to tell
// which tables were made, appended to or kept. CopyToAccess resets IntoExisting before asking and
// again when the run ends, so the receipt has to be worded within that run. A true result with
// IntoExisting still disabled means a new or replaced file.
bool TFmMain::AskIntoExisting(const std::string& database, const std::string& file,
                              std::vector<std::string>& serverTables) {
    // A link counts as the file it stands for: the copy would replace it all the same.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return true;
    }
    const QString name = QString::fromStdString(file);
    const int choice = dialogs_.choose(
        this,
        QStringLiteral("%1 already exists.\nReplace it? Everything it holds is lost.\nOr add the "
                       "tables to it, keeping everything else it holds?")
            .arg(name),
        {QStringLiteral("Replace"), QStringLiteral("Add the tables to it"),
         QStringLiteral("Cancel")});
    if (choice == 0) {
        return true;
    }
    // The password comes before the table lookup because clashingTables opens the file with the
    // module's AccessPassword. Any choice other than the first two counts as a cancel.
    if (choice != 1 || !AskAccessPassword(file)) {
        return false;
    }

    TDataModAcMySql& module = Module();
    serverTables = module.GetTableList(database);
    std::vector<std::string> clashes;
    try {
        clashes = clashingTables(file, module.AccessPassword, serverTables);
    } catch (const std::exception& e) {
        dialogs_.warning(this, QStringLiteral("The tables cannot be added to %1: %2")
                                   .arg(name, QString::fromStdString(errorText(e))));
        return false;
    }
    if (!clashes.empty()) {
        QStringList names;
        for (const std::string& table : clashes) {
            names.push_back(QString::fromStdString(table));
        }
        const auto answers = dialogs_.askExistingTables(this, name, names);
        // Answers belong to clashes by position, so a list of another length is treated as a
        // cancel; the loop below would otherwise index past its end.
        if (!answers || answers->size() != clashes.size()) {
            return false;
        }
        for (std::size_t i = 0; i < clashes.size(); ++i) {
            module.IntoExisting.perTable[clashes[i]] = (*answers)[i];
        }
    }
    // Set last, so that a cancel or an unreadable file on the way here leaves adding switched off.
    module.IntoExisting.enabled = true;
    return true;
}

QString TFmMain::ReceiptOfAddedTables(const verify::Receipt& receipt, const std::string& file,
                                      const std::vector<std::string>& serverTables) const {
    const IntoExistingFile& into = Module().IntoExisting;
    // Only clashing tables were given an entry in perTable; the others fall back to onClash.
    auto answer = [&](const std::string& table) {
        const auto found = into.perTable.find(table);
        return found == into.perTable.end() ? into.onClash : found->second;
    };
    // Only the tables made from the server's compare whole; the file's other tables are its own,
    // and an appended table holds the file's rows beside the server's.
    std::vector<std::string> made, appended, kept;
    for (const std::string& table : serverTables) {
        switch (answer(table)) {
            case ExistingTable::Append:
                appended.push_back(table);
                break;
            case ExistingTable::Skip:
                kept.push_back(table);
                break;
            default:
                made.push_back(table);
        }
    }
    auto startsWith = [](const std::string& line, const std::string& prefix) {
        return line.size() >= prefix.size() &&
               asciiLowerCase(line.substr(0, prefix.size())) == asciiLowerCase(prefix);
    };
    QString text = QStringLiteral("The tables were added to %1.").arg(QString::fromStdString(file));
    for (const std::string& line : receipt.lines) {
        for (const std::string& table : made) {
            // The space or colon after the name ends the match: for table "user", the line "ok
            // users ..." is not taken. The break adds a line once, even if several names match it.
            if (startsWith(line, "ok " + table + " ") || startsWith(line, "DIFF " + table + ":")) {
                text += QLatin1Char('\n') + QString::fromStdString(line);
                break;
            }
        }
    }
    auto list = [](const QString& heading, const std::vector<std::string>& tables) {
        QString out;
        for (const std::string& table : tables) {
            // The heading goes before the first name only, so tables a and b give "Rows appended
            // to: a, b" on a new line, and an empty list adds nothing.
            out += (out.isEmpty() ? QStringLiteral("\n") + heading : QStringLiteral(", ")) +
                   QString::fromStdString(table);
        }
        return out;
    };
    text += list(QStringLiteral("Rows appended to: "), appended);
    text += list(QStringLiteral("Left as the file had them: "), kept);
    return text;
}

}  // namespace velunder::app
