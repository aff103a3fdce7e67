// The receipt at the end of a copy: the file and the database compared table by table, shown
// in a message, one line per table.

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <future>

#include "app/FormMain.h"
#include "common/Exception.h"
#include "mysql_dialect/DataAccMySql.h"
#include "verify/Verify.h"

namespace velunder::app {

void TFmMain::CopyWithReceipt(const std::function<bool()>& convert, const std::string& file,
                              const std::string& database) {
    TDataModAcMySql& module = Module();
    bool began = false;
    const TConvertBeginEvent showBegin = module.OnConvertBegin;
    module.OnConvertBegin = [&](TDataModAbstract* m, const std::string& db, int tables) {
        began = true;
        if (showBegin) {
            showBegin(m, db, tables);
        }
    };
    bool made = false;
    try {
        made = convert();
    } catch (...) {
        module.OnConvertBegin = showBegin;
        throw;
    }
    module.OnConvertBegin = showBegin;
    if (!began || !made) {
        return;  // no copy of this run to check; the conversion has said why
    }

    verify::VerifyOptions options;
    if (!module.AccessPassword.empty()) {
        options.accessPassword = module.AccessPassword;  // the one typed for this export
    } else if (const char* p = std::getenv("VELUNDER_ACCESS_PASSWORD"); p && *p) {
        options.accessPassword = p;
    }
    // Checked on another thread so the window keeps painting; its input stays blocked by the
    // running action, so nothing else uses the connection meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto check = std::async(std::launch::async, [&] {
        return verify::verifyCopy(file, module.TheSqlConnection, database, options);
    });
    while (check.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QApplication::processEvents();
    }
    QApplication::restoreOverrideCursor();
    QString text;
    try {
        text = QString::fromStdString(check.get().text()).trimmed();
    } catch (const std::exception& e) {
        text = QStringLiteral("The copy could not be checked: ") +
               QString::fromStdString(errorText(e));
    }
    dialogs_.message(this, text);
}

}  // namespace velunder::app
