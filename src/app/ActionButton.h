#pragma once

class QAbstractButton;
class QAction;

namespace velunder::app {

// Makes a button show an action: its caption (unless keepCaption), its hint and its enabled
// state follow the action, and a click runs it.
void BindButtonToAction(QAbstractButton* button, QAction* action, bool keepCaption = false);

}  // namespace velunder::app
