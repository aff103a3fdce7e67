// The review of the generated script before the Access-to-MySQL export runs it.

#include <QPlainTextEdit>

#include "app/FormMain.h"
#include "app/LogForm.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "ui_FmMain.h"

namespace velunder::app {

void TFmMain::ChkEditSqlClick() {
    if (module_ == nullptr) {
        return;
    }
    if (ui_->ChkEditSql->isChecked()) {
        module_->OnEditSql = [this](TDataModAbstract* sender, bool& proceed) {
            ReviewSql(sender, proceed);
        };
    } else {
        module_->OnEditSql = nullptr;
    }
}

void TFmMain::ReviewSql(TDataModAbstract*, bool& proceed) {
    proceed = false;
    TDataModAcMySql& module = Module();
    if (logFm_ == nullptr) {
        throw Exception("the review dialog is not attached to the main window");
    }
    QPlainTextEdit* memo = logFm_->Memo1();
    memo->setPlainText(QString::fromStdString(module.SqlScript));
    if (logFm_->exec() == QDialog::Accepted) {
        // The editor keeps lines apart by "\n"; the script's lines end in CR LF, so an unedited
        // script comes back exactly as it was generated.
        QString text = memo->toPlainText();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        module.SqlScript = text.toStdString();
        proceed = true;
    }
    memo->clear();
}

}  // namespace velunder::app
