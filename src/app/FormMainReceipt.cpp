// The receipt at the end of a copy: the file and the database compared table by table, shown
// in a message, one line per table.

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <future>

#include "app/FormMain.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "ui_FmMain.h"
#include "verify/Verify.h"

namespace velunder::app {

void TFmMain::CopyWithReceipt(const std::function<void()>& convert, const std::string& file,
                              const std::string& database, const QString& heading,
                              const std::function<bool()>& landed,
                              const std::function<QString(const verify::Receipt&)>& describe) {
    TDataModAcMySql& module = Module();
    bool began = false;
    const TConvertBeginEvent showBegin = module.OnConvertBegin;
    module.OnConvertBegin = [&](TDataModAbstract* m, const std::string& db, int tables) {
        began = true;
        if (showBegin) {
            showBegin(m, db, tables);
        }
    };
    try {
        convert();
    } catch (...) {
        module.OnConvertBegin = showBegin;
        throw;
    }
    module.OnConvertBegin = showBegin;
    if (!began || (landed && !landed())) {
        return;  // nothing of this run to check; the conversion has said why
    }

    verify::VerifyOptions options;
    if (!module.AccessPassword.empty()) {
        options.accessPassword = module.AccessPassword;  // the one typed for this export
    } else if (const char* p = std::getenv("VELUNDER_ACCESS_PASSWORD"); p && *p) {
        options.accessPassword = p;
    }
    // Checked on another thread so the window keeps painting; its input stays blocked by the
    // running action, so nothing else uses the connection meanwhile.
    // On large databases this takes a while after the last row: the progress area says why.
    const QString tableShown = ui_->LbTable->text();
    ui_->LbTable->setText(QStringLiteral("Checking the copy ..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    auto check = std::async(std::launch::async, [&] {
        return verify::verifyCopy(file, module.TheSqlConnection, database, options);
    });
    while (check.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QApplication::processEvents();
    }
    QApplication::restoreOverrideCursor();
    ui_->LbTable->setText(tableShown);
    QString text;
    try {
        const verify::Receipt receipt = check.get();
        text = describe ? describe(receipt) : QString::fromStdString(receipt.text()).trimmed();
    } catch (const std::exception& e) {
        text = QStringLiteral("The copy could not be checked: ") +
               QString::fromStdString(errorText(e));
    }
    if (!heading.isEmpty()) {
        text = heading + QLatin1Char('\n') + text;
    }
    dialogs_.message(this, text);
}

}  // namespace velunder::app
