// velunder: the desktop program.

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "app/Application.h"
#include "app/DialogMessageSink.h"
#include "app/FormMain.h"
#include "app/LogForm.h"
#include "app/QtUserDialogs.h"
#include "module/DataAccMySql.h"

int main(int argc, char** argv) {
    using namespace velunder::app;
    if (WantsScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    InitApplication(application);
    const StartOptions options = ParseStartOptions(application);

    // The main window first, then the one converter module, then the review dialog.
    QtUserDialogs dialogs;
    TFmMain fmMain(dialogs);
    DialogMessageSink messages(dialogs, &fmMain);
    std::unique_ptr<velunder::TDataModAcMySql> dataModAcMySql =
        velunder::CreateDataModAcMySql(messages);
    TLogFm logFm(&fmMain);
    fmMain.Attach(*dataModAcMySql, logFm);
    fmMain.PresetConnection(options.host, options.port, options.user, options.password);
    if (options.socket) {
        // The window has no socket field; the setting rides along with every connect.
        dataModAcMySql->TheSqlConnection.setSocket(options.socket->toStdString());
    }

    fmMain.show();
    if (options.screenshot) {
        QApplication::processEvents();
        if (!fmMain.grab().save(*options.screenshot, "PNG")) {
            std::fprintf(stderr, "velunder: cannot write the screenshot %s\n",
                         qPrintable(*options.screenshot));
            return 1;
        }
        return 0;
    }
    return QApplication::exec();
}
