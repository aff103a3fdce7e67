// The main window's start state and the handlers of its left column and database list.

#include "app/FormMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <exception>

#include "app/ActionButton.h"
#include "app/CheckListBox.h"
#include "app/Documentation.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "ui_FmMain.h"

namespace velunder::app {

namespace {

QString FromStd(const std::string& s) {
    return QString::fromStdString(s);
}

std::string ToStd(const QString& s) {
    return s.toStdString();
}

}  // namespace

TFmMain::TFmMain(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::FmMain>()), dialogs_(dialogs) {
    ui_->setupUi(this);
    // A fixed dialog-style window: no resizing, no minimise or maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(552, 397);
    // The caption names the documentation; where it lies differs from one machine to the next
    // and is shown as the hint.
    docFile_ = DocumentationFile(QCoreApplication::applicationDirPath());
    ui_->LbWeb->setText(QStringLiteral("Velunder documentation (README.md)"));
    ui_->LbWeb->setToolTip(docFile_);
    ui_->LbWeb->installEventFilter(this);

    BindButtonToAction(ui_->BnConnect, ui_->A_Connect);
    BindButtonToAction(ui_->BnDisconnect, ui_->A_Disconnect);
    BindButtonToAction(ui_->BnSave, ui_->A_SelectSave);
    BindButtonToAction(ui_->BnCopyStructure, ui_->A_CopyStructures);
    BindButtonToAction(ui_->BnExecute, ui_->A_CopyTables);
    BindButtonToAction(ui_->BnOpen, ui_->A_SelectOpen, /*keepCaption=*/true);
    BindButtonToAction(ui_->Button1, ui_->A_CopyStructures2Sql);
    BindButtonToAction(ui_->Button2, ui_->A_CopyTables2Sql);
    ui_->BnOpen->setText(QStringLiteral("Open file ... "));
    ConnectHandlers();
}

TFmMain::~TFmMain() = default;

void TFmMain::ConnectHandlers() {
    auto bind = [this](QAction* action, void (TFmMain::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunAction([&] { (this->*handler)(); }); });
    };
    bind(ui_->A_Connect, &TFmMain::A_ConnectExecute);
    bind(ui_->A_Disconnect, &TFmMain::A_DisconnectExecute);
    bind(ui_->A_SelectSave, &TFmMain::A_SelectSaveExecute);
    bind(ui_->A_SelectOpen, &TFmMain::A_SelectOpenExecute);
    // The copy handlers set up their own boundary, which also blocks input while they run.
    connect(ui_->A_CopyTables, &QAction::triggered, this, [this] { A_CopyTablesExecute(); });
    connect(ui_->A_CopyStructures, &QAction::triggered, this,
            [this] { A_CopyStructuresExecute(); });
    connect(ui_->A_CopyTables2Sql, &QAction::triggered, this,
            [this] { A_CopyTables2SqlExecute(); });
    connect(ui_->A_CopyStructures2Sql, &QAction::triggered, this,
            [this] { A_CopyStructures2SqlExecute(); });

    ui_->DBListBox->OnClick = [this] { RunAction([this] { DBListBoxClick(); }); };
    connect(ui_->Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ui_->Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    // activated: a choice of the user, not a selection made from code.
    connect(ui_->ComboAccessType, &QComboBox::activated, this,
            [this] { RunAction([this] { ComboAccessTypeChange(); }); });
    connect(ui_->ChkEditSql, &QCheckBox::toggled, this, [this] { ChkEditSqlClick(); });
}

void TFmMain::Attach(TDataModAcMySql& module, TLogFm& logFm) {
    module_ = &module;
    logFm_ = &logFm;
}

void TFmMain::PresetConnection(const std::optional<QString>& host,
                               const std::optional<QString>& port,
                               const std::optional<QString>& user,
                               const std::optional<QString>& password) {
    if (host) {
        ui_->HostEd->setText(*host);
    }
    if (port) {
        ui_->PortEd->setText(*port);
    }
    if (user) {
        ui_->UserEd->setText(*user);
    }
    if (password) {
        ui_->PwdEd->setText(*password);
    }
}

TDataModAcMySql& TFmMain::Module() const {
    if (module_ == nullptr) {
        throw Exception("the converter module is not attached to the main window");
    }
    return *module_;
}

void TFmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFmMain::FormShow() {
    ui_->LbProductName->setText(QApplication::applicationDisplayName());
    // Selecting from code runs no change handler.
    ui_->ComboTableType->setCurrentIndex(0);
    ui_->ComboAccessType->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Velunder"));
    if (module_ == nullptr) {
        return;
    }
    module_->OnConvertBegin = [this](TDataModAbstract* sender, const std::string& name, int count) {
        ShowConvertBegin(sender, name, count);
    };
    module_->OnTableBegin = [this](TDataModAbstract* sender, const std::string& name,
                                   std::int64_t rows,
                                   int number) { ShowTableBegin(sender, name, rows, number); };
    module_->OnRowCopied = [this](TDataModAbstract* sender, std::int64_t row) {
        ShowRowCopied(sender, row);
    };
    module_->OnConvertEnd = [this](TDataModAbstract* sender) { ShowConvertEnd(sender); };
}

void TFmMain::closeEvent(QCloseEvent* event) {
    // The running conversion still uses the window and the module: it has to end first.
    if (converting_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TFmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->LbWeb && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunAction([this] { LbWebClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFmMain::RunAction(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs_.error(this, FromStd(e.what()));
    } catch (...) {
        dialogs_.error(this, QStringLiteral("An unknown error stopped the action."));
    }
}

TFmMain::ServerFields TFmMain::ShownServerFields() const {
    return {ui_->HostEd->text(), ui_->UserEd->text(), ui_->PwdEd->text(), ui_->PortEd->text()};
}

namespace {

// Error numbers of a login the server refused (wrong password or unknown user), as opposed to a
// server that could not be reached.
bool LoginRefused(unsigned errorNumber) {
    return errorNumber == 1045 || errorNumber == 1698;
}

}  // namespace

bool TFmMain::ConnectMySql() {
    TDataModAcMySql& module = Module();
    const ServerFields fields = ShownServerFields();
    module.SetHostName(ToStd(fields.host));
    module.SetUserName(ToStd(fields.user));
    module.SetPassword(ToStd(fields.password));
    bool isNumber = false;
    const int port = fields.port.toInt(&isNumber);
    if (!isNumber) {
        throw EConvertError("'" + ToStd(fields.port) + "' is not a valid integer value");
    }
    module.SetPort(port);
    // Other fields name another server or login: the open connection, and the list of its
    // databases, belong to the old one.
    if (module.TheSqlConnection.connected() && connectedWith_ && *connectedWith_ != fields) {
        DisconnectMySql();
        ui_->Panel1->setEnabled(false);
    }
    if (!module.TheSqlConnection.connected()) {
        // No default database: the one clicked last may not exist on this server, and each
        // conversion names its own.
        module.SetDatabaseName("");
    }
    const bool connected = module.Connect();
    if (connected) {
        connectedWith_ = fields;
        ShowServerKind();
        RefreshDatabaseList();
    } else if (LoginRefused(module.ConnectError)) {
        dialogs_.warning(this, QStringLiteral("The MySQL server refused the login \"%1\": the "
                                              "login or the password is wrong. Please check "
                                              "them.")
                                   .arg(fields.user));
    } else {
        dialogs_.warning(this,
                         QStringLiteral("Fail to connect. Please check settings and networks."));
    }
    return connected;
}

void TFmMain::A_ConnectExecute() {
    if (ConnectMySql()) {
        ui_->Panel1->setEnabled(true);
    }
}

void TFmMain::DisconnectMySql() {
    Module().Disconnect();
    connectedWith_.reset();
    ui_->DBListBox->clear();
    ShowServerKind();
}

void TFmMain::A_DisconnectExecute() {
    DisconnectMySql();
    ui_->Panel1->setEnabled(false);
}

void TFmMain::RefreshDatabaseList() {
    ui_->DBListBox->clear();
    for (const std::string& name : Module().GetDatabaseList()) {
        auto* item = new QListWidgetItem(FromStd(name), ui_->DBListBox);  // owned by the list
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::string TFmMain::SelectedDatabase() const {
    const QList<QListWidgetItem*> selected = ui_->DBListBox->selectedItems();
    if (selected.isEmpty()) {
        throw Exception("No database is selected in the list of databases.");
    }
    return ToStd(selected.constFirst()->text());
}

void TFmMain::DBListBoxClick() {
    Module().SetDatabaseName(SelectedDatabase());
    SetSingleFileMode(!AnyDatabaseChecked());
}

bool TFmMain::AnyDatabaseChecked() const {
    for (int i = 0; i < ui_->DBListBox->count(); ++i) {
        if (ui_->DBListBox->item(i)->checkState() == Qt::Checked) {
            return true;
        }
    }
    return false;
}

void TFmMain::SetSingleFileMode(bool value) {
    SingleFile = value;
    QAction* save = ui_->A_SelectSave;
    if (value) {
        save->setText(QStringLiteral("Save to file ..."));
        save->setStatusTip(QStringLiteral("Save selected database to a file"));
    } else {
        save->setText(QStringLiteral("Save to folder ..."));
        save->setStatusTip(QStringLiteral("Save checked databases to a folder"));
    }
    save->setToolTip(save->statusTip());
    ui_->Edit1->clear();
}

namespace {

// Blanks and control characters at either end do not make a path.
bool HoldsPath(const QString& text) {
    for (QChar c : text) {
        if (c > QChar(' ')) {
            return true;
        }
    }
    return false;
}

}  // namespace

void TFmMain::Edit1Change() {
    const bool enable = HoldsPath(ui_->Edit1->text()) && !converting_;
    ui_->A_CopyTables->setEnabled(enable);
    ui_->A_CopyStructures->setEnabled(enable);
}

void TFmMain::Edit2Change() {
    const bool enable = HoldsPath(ui_->Edit2->text()) && !converting_;
    ui_->A_CopyTables2Sql->setEnabled(enable);
    ui_->A_CopyStructures2Sql->setEnabled(enable);
}

QString TFmMain::PickerFolder(const QString& edit) const {
    if (!edit.trimmed().isEmpty()) {
        const QFileInfo path(edit);
        // The edit holds a folder in folder mode, a file otherwise.
        const QString folder = path.isDir() ? path.absoluteFilePath() : path.absolutePath();
        if (QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
}

void TFmMain::RememberPickerFolder(const QString& chosen, bool isFolder) {
    const QFileInfo path(chosen);
    lastFolder_ = isFolder ? path.absoluteFilePath() : path.absolutePath();
}

void TFmMain::A_SelectSaveExecute() {
    const QString folder = PickerFolder(ui_->Edit1->text());
    const std::optional<QString> chosen =
        SingleFile ? dialogs_.saveAccessFile(this, Module().EngineType >= 6, folder)
                   : dialogs_.selectFolder(this, folder);
    if (chosen) {
        RememberPickerFolder(*chosen, !SingleFile);
        ui_->Edit1->setText(*chosen);
    }
}

void TFmMain::A_SelectOpenExecute() {
    if (const std::optional<QString> chosen =
            dialogs_.openAccessFile(this, PickerFolder(ui_->Edit2->text()))) {
        RememberPickerFolder(*chosen, false);
        ui_->Edit2->setText(*chosen);
    }
}

void TFmMain::LbWebClick() {
    if (docFile_.isEmpty()) {
        dialogs_.warning(this, QStringLiteral("The documentation (README.md) is not installed "
                                              "beside the program."));
        return;
    }
    if (!dialogs_.showDocument(this, docFile_)) {
        // Usually no program to show Markdown or text files is set up; the path lets the user
        // open the file another way.
        if (dialogs_.ask(this,
                         QStringLiteral("Could not open the documentation %1: no program to view "
                                        "it is installed.\nCopy its path to the clipboard?")
                             .arg(docFile_),
                         QStringLiteral("Copy path"), QStringLiteral("Close"))) {
            QGuiApplication::clipboard()->setText(docFile_);
        }
    }
}

}  // namespace velunder::app
