#pragma once

#include <QWidget>
#include <functional>

#include "app/UserDialogs.h"
#include "session/MessageSink.h"

namespace velunder::app {

// The converter module's messages as message boxes over the main window.
class DialogMessageSink : public MessageSink {
  public:
    DialogMessageSink(UserDialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
    void show(const std::string& text) override {
        dialogs_.message(parent_, QString::fromStdString(text));
    }

  private:
    UserDialogs& dialogs_;
    QWidget* parent_;
};

}  // namespace velunder::app
