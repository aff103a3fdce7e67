// Window tests need one application object for the whole run, made before any widget; this main
// takes the place of GoogleTest's own.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/Application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    velunder::app::InitApplication(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
