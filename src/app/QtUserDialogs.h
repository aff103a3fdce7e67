/*
 * Declares the version of the UserDialogs interface that shows real windows and waits for the
 * user. Code that holds only the interface can run against it or against a substitute that answers
 * by itself. The class has no data members, so its calls do not depend on one another and need no
 * order. A QApplication must exist before a dialog is shown.
 */
#pragma once

#include "app/UserDialogs.h"

namespace velunder::app {

// The dialogs as Qt's standard message boxes, file and folder pickers and input box.
class QtUserDialogs : public UserDialogs {
  public:
    void message(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& text, const QString& accept,
             const QString& reject) override;
    int choose(QWidget* parent, const QString& text, const QStringList& buttons) override;
    std::optional<std::vector<ExistingTable>> askExistingTables(QWidget* parent,
                                                                const QString& file,
                                                                const QStringList& tables) override;
    std::optional<QString> saveAccessFile(QWidget* parent, bool accdb,
                                          const QString& folder) override;
    std::optional<QString> openAccessFile(QWidget* parent, const QString& folder) override;
    std::optional<QString> selectFolder(QWidget* parent, const QString& folder) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& text) override;
    // An empty entry can be confirmed here, unlike in inputText, and differs from Cancel, which
    // returns nothing.
    std::optional<QString> inputPassword(QWidget* parent, const QString& caption,
                                         const QString& prompt) override;
    bool showDocument(QWidget* parent, const QString& file) override;
};

}  // namespace velunder::app
