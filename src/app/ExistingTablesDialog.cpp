#include "app/ExistingTablesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velunder::app {

namespace {

// The rows of a choice, in the order the combo box lists them. Skipping is first: a box
// confirmed without a look changes none of the file's tables.
struct Option {
    const char* caption;
    ExistingTable value;
};
constexpr Option kOptions[] = {
    {"Keep the file's table (skip)", ExistingTable::Skip},
    {"Replace the file's table", ExistingTable::Replace},
    {"Append the rows to it", ExistingTable::Append},
};

}  // namespace

TExistingTablesFm::TExistingTablesFm(const QString& file, const QStringList& tables,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExistingTablesFm"));
    setWindowTitle(QStringLiteral("Tables the file has"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("%1 already has tables of these names.\nWhat becomes "
                                            "of each?")
                                 .arg(file),
                             this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // A long list scrolls instead of growing the box past the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* grid = new QGridLayout(rows);
    for (int i = 0; i < tables.size(); ++i) {
        auto* name = new QLabel(tables[i], rows);
        name->setTextFormat(Qt::PlainText);
        auto* choice = new QComboBox(rows);
        for (const Option& option : kOptions) {
            choice->addItem(QString::fromLatin1(option.caption));
        }
        name->setBuddy(choice);
        grid->addWidget(name, i, 0);
        grid->addWidget(choice, i, 1);
        choices_.push_back(choice);
    }
    grid->setRowStretch(static_cast<int>(tables.size()), 1);
    scroll->setWidget(rows);
    layout->addWidget(scroll);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<ExistingTable> TExistingTablesFm::Answers() const {
    std::vector<ExistingTable> answers;
    for (const QComboBox* choice : choices_) {
        answers.push_back(kOptions[choice->currentIndex()].value);
    }
    return answers;
}

QComboBox* TExistingTablesFm::Choice(int row) const {
    return choices_.at(static_cast<std::size_t>(row));
}

}  // namespace velunder::app
