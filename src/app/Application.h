#pragma once

#include <QString>
#include <optional>

class QApplication;

namespace velunder::app {

// The application's title ("Velunder"), shown in the product label and in message box captions.
void InitApplication(QApplication& application);

// What the command line of `velunder` may give.
struct StartOptions {
    std::optional<QString> screenshot;  // render the first window to this PNG and quit
    std::optional<QString> host;
    std::optional<QString> port;
    std::optional<QString> user;
    std::optional<QString> socket;
    std::optional<QString> password;  // from MYSQL_PWD, never from an argument
};

// Reads the options of the running application; prints usage and exits on --help or bad usage.
StartOptions ParseStartOptions(const QApplication& application);

// True when the arguments ask for a screenshot: that needs no display, so start-up picks the
// offscreen platform before the application object exists.
bool WantsScreenshot(int argc, char** argv);

}  // namespace velunder::app
