#include "app/ActionButton.h"

#include <QAbstractButton>
#include <QAction>

namespace velunder::app {

void BindButtonToAction(QAbstractButton* button, QAction* action, bool keepCaption) {
    auto sync = [button, action, keepCaption] {
        if (!keepCaption) {
            button->setText(action->text());
        }
        // statusTip holds the hint: toolTip() would fall back to the caption.
        button->setToolTip(action->statusTip());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

}  // namespace velunder::app
