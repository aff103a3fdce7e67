#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace velunder::app {

// The standard dialogs the window asks the user through. The window holds them behind this
// interface so that tests can answer them without a modal loop.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // A message of the converter module (one OK button).
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A warning the window itself gives (one OK button).
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // An error that reached an action's boundary uncaught.
    virtual void error(QWidget* parent, const QString& text) = 0;

    // Each returns nothing when the user cancels.
    // `accdb`: the new file is an Access 2007 or later one (*.accdb), else an .mdb file.
    virtual std::optional<QString> saveAccessFile(QWidget* parent, bool accdb) = 0;
    virtual std::optional<QString> openAccessFile(QWidget* parent) = 0;
    virtual std::optional<QString> selectFolder(QWidget* parent) = 0;
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption,
                                             const QString& prompt) = 0;
    // The same with the typed characters masked.
    virtual std::optional<QString> inputPassword(QWidget* parent, const QString& caption,
                                                 const QString& prompt) = 0;
};

}  // namespace velunder::app
