// What kind of server the window is connected to: a single server or a node of a cluster.

#include "app/FormMain.h"
#include "module/DataAccMySql.h"
#include "ui_FmMain.h"

namespace velunder::app {

void TFmMain::ShowServerKind() {
    const mysql::Connection& c = Module().TheSqlConnection;
    if (!c.connected() || !c.cluster().galera) {
        setWindowTitle(QStringLiteral("Velunder"));
        return;
    }
    setWindowTitle(QStringLiteral("Velunder - node of %1")
                       .arg(QString::fromStdString(c.cluster().describe())));
    const int innoDb = ui_->ComboTableType->findText(QStringLiteral("InnoDB"));
    if (innoDb >= 0) {
        ui_->ComboTableType->setCurrentIndex(innoDb);
    }
}

}  // namespace velunder::app
