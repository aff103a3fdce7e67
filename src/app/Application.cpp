#include "app/Application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdlib>
#include <cstring>

namespace velunder::app {

void InitApplication(QApplication& application) {
    // The title is the application's name. A display name would do as well for the product
    // label and the message boxes, but Qt appends a display name to every window caption that
    // does not already end in it ("SQL — Velunder"), and the dialogs' captions are their own.
    application.setApplicationName(QStringLiteral("Velunder"));
#ifdef VELUNDER_VERSION
    application.setApplicationVersion(QStringLiteral(VELUNDER_VERSION));
#endif
}

StartOptions ParseStartOptions(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Copies databases between a MySQL/MariaDB server and Access files.\n"
                       "The password comes from the environment variable MYSQL_PWD."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window as first shown to FILE "
                                                       "(PNG) and quit; needs no display."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host."),
                                  QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Login name."),
                                  QStringLiteral("USER"));
    const QCommandLineOption socket(QStringLiteral("socket"),
                                    QStringLiteral("Unix socket of a local server."),
                                    QStringLiteral("PATH"));
    parser.addOptions({screenshot, host, port, user, socket});
    parser.process(application);

    StartOptions options;
    auto take = [&parser](const QCommandLineOption& option) -> std::optional<QString> {
        if (!parser.isSet(option)) {
            return std::nullopt;
        }
        return parser.value(option);
    };
    options.screenshot = take(screenshot);
    options.host = take(host);
    options.port = take(port);
    options.user = take(user);
    options.socket = take(socket);
    if (const char* password = std::getenv("MYSQL_PWD")) {
        options.password = QString::fromLocal8Bit(password);
    }
    return options;
}

bool WantsScreenshot(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 ||
            std::strncmp(argv[i], "--screenshot=", 13) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace velunder::app
