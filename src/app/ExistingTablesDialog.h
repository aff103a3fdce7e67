#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

#include "to_access/IntoExisting.h"

class QComboBox;

namespace velunder::app {

// The one box that asks, for every server table whose name the Access file holds already, what
// becomes of the file's table: replaced, appended to, or left as it is. OK takes every row's
// answer at once; Cancel, Esc and the window's close button take none.
class TExistingTablesFm : public QDialog {
  public:
    TExistingTablesFm(const QString& file, const QStringList& tables, QWidget* parent = nullptr);

    // One answer per table, in the order given.
    std::vector<ExistingTable> Answers() const;
    // The choice of one row, as the tests pick it.
    QComboBox* Choice(int row) const;

  private:
    std::vector<QComboBox*> choices_;  // owned by the dialog, one per table
};

}  // namespace velunder::app
