#include "app/CheckListBox.h"

#include <QMouseEvent>

namespace velunder::app {

namespace {

// What a key may change that the click handler reads.
struct ListState {
    int selectedRow = -1;
    Qt::CheckState currentMark = Qt::Unchecked;
    bool operator==(const ListState&) const = default;
};

ListState StateOf(const QListWidget& list) {
    ListState s;
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (!selected.isEmpty()) {
        s.selectedRow = list.row(selected.constFirst());
    }
    if (const QListWidgetItem* current = list.currentItem()) {
        s.currentMark = current->checkState();
    }
    return s;
}

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    // Qt reports the click after the release, when a click on the check box has toggled it.
    connect(this, &QListWidget::itemClicked, this, [this] { click(); });
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
    // A press on the check box goes to the mark alone in Qt's list and leaves the selection
    // where it was; the line is selected here first, wherever on it the press lands.
    if (event->button() == Qt::LeftButton) {
        QListWidgetItem* line = itemAt(event->position().toPoint());
        if (line != nullptr && (line->flags() & Qt::ItemIsEnabled) &&
            (line->flags() & Qt::ItemIsSelectable)) {
            setCurrentItem(line);
        }
    }
    QListWidget::mousePressEvent(event);
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    const ListState before = StateOf(*this);
    QListWidget::keyPressEvent(event);
    if (!(StateOf(*this) == before)) {
        click();
    }
}

void TCheckListBox::click() {
    if (OnClick) {
        OnClick();
    }
}

}  // namespace velunder::app
