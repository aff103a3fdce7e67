#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "to_access/IntoExisting.h"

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
    // A question with two buttons captioned `accept` and `reject`; true for `accept`. Closing
    // the box any other way is `reject`.
    virtual bool ask(QWidget* parent, const QString& text, const QString& accept,
                     const QString& reject) = 0;
    // A question with one button per caption in `buttons`; the index of the one chosen. The last
    // button is the cautious one: Enter and Esc choose it, and so does closing the box.
    virtual int choose(QWidget* parent, const QString& text, const QStringList& buttons) = 0;
    // The one box over the server tables whose names the Access file `file` holds already: what
    // becomes of each of the file's tables. One answer per table, in order; nothing on Cancel.
    virtual std::optional<std::vector<ExistingTable>> askExistingTables(
        QWidget* parent, const QString& file, const QStringList& tables) = 0;

    // Each returns nothing when the user cancels. The pickers open in `folder`.
    // `accdb`: the new file is an Access 2007 or later one (*.accdb), else an .mdb file.
    virtual std::optional<QString> saveAccessFile(QWidget* parent, bool accdb,
                                                  const QString& folder) = 0;
    virtual std::optional<QString> openAccessFile(QWidget* parent, const QString& folder) = 0;
    virtual std::optional<QString> selectFolder(QWidget* parent, const QString& folder) = 0;
    // Starts with `text`; a blank text cannot be confirmed.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption,
                                             const QString& prompt, const QString& text) = 0;
    // The same with the typed characters masked.
    virtual std::optional<QString> inputPassword(QWidget* parent, const QString& caption,
                                                 const QString& prompt) = 0;

    // Shows a file in the desktop's viewer for its kind; false when no program could.
    virtual bool showDocument(QWidget* parent, const QString& file) = 0;
};

}  // namespace velunder::app
