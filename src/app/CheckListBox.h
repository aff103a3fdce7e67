#pragma once

#include <QListWidget>
#include <functional>

namespace velunder::app {

// A list whose lines carry check boxes and which reports a click the way the window's handlers
// expect it: the line under the mouse is selected before the click is reported, also when the
// click lands on its check box (where Qt's list would only toggle the mark), and moving the
// selection or toggling a mark with the keyboard reports a click too.
class TCheckListBox : public QListWidget {
  public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    // Runs after every click on a line and after every key that changed the selected line or a
    // check mark. The list is in its new state when it runs.
    std::function<void()> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void click();
};

}  // namespace velunder::app
