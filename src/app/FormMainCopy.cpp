// The copy actions of both tabs and the blocking of input while a conversion runs.

#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/FormMain.h"
#include "module/DataAccMySql.h"
#include "ui_FmMain.h"
#include "verify/Verify.h"

namespace velunder::app {

// Blocks the window's input for the lifetime of one copy action, however it ends. The window
// keeps painting (the progress handlers process pending messages), but nothing that could start
// a second conversion, disconnect, or change the connection can be used meanwhile.
class TFmMain::ConversionGuard {
  public:
    explicit ConversionGuard(TFmMain& form) : form_(form) { form_.SetConverting(true); }
    ~ConversionGuard() { form_.SetConverting(false); }
    ConversionGuard(const ConversionGuard&) = delete;
    ConversionGuard& operator=(const ConversionGuard&) = delete;

  private:
    TFmMain& form_;
};

namespace {

// The database password lives in the module only while one export runs.
class AccessPasswordScope {
  public:
    explicit AccessPasswordScope(TDataModAcMySql& module) : module_(module) {}
    ~AccessPasswordScope() { module_.AccessPassword.clear(); }
    AccessPasswordScope(const AccessPasswordScope&) = delete;
    AccessPasswordScope& operator=(const AccessPasswordScope&) = delete;

  private:
    TDataModAcMySql& module_;
};

// A copy into Access makes a new file unless the user says otherwise for this run: the answers
// about an existing file, and the password that opened it, last as long as the run.
class DestinationScope {
  public:
    explicit DestinationScope(TDataModAcMySql& module) : module_(module), password_(module) {
        module_.IntoExisting = {};
        module_.AccessPassword.clear();
    }
    ~DestinationScope() { module_.IntoExisting = {}; }
    DestinationScope(const DestinationScope&) = delete;
    DestinationScope& operator=(const DestinationScope&) = delete;

  private:
    TDataModAcMySql& module_;
    AccessPasswordScope password_;
};

}  // namespace

void TFmMain::SetConverting(bool converting) {
    converting_ = converting;
    for (QAction* action :
         {ui_->A_Connect, ui_->A_Disconnect, ui_->A_SelectSave, ui_->A_SelectOpen}) {
        action->setEnabled(!converting);
    }
    // The copy actions follow their path edits again once the conversion is over.
    Edit1Change();
    Edit2Change();
    for (QWidget* field :
         std::initializer_list<QWidget*>{ui_->HostEd, ui_->UserEd, ui_->PwdEd, ui_->PortEd,
                                         ui_->DBListBox, ui_->PageControl1}) {
        field->setEnabled(!converting);
    }
}

void TFmMain::RunConversion(const std::function<void()>& handler) {
    if (converting_) {
        return;
    }
    RunAction([&] {
        ConversionGuard guard(*this);
        handler();
    });
}

bool TFmMain::MayReplace(const std::string& file) {
    // A link counts as the file it stands for: the copy would replace it all the same.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return true;
    }
    return dialogs_.ask(this,
                        QStringLiteral("%1 already exists.\nReplace it? Everything it holds is "
                                       "lost.")
                            .arg(QString::fromStdString(file)),
                        QStringLiteral("Replace"), QStringLiteral("Cancel"));
}

void TFmMain::CopyToAccess(bool structureOnly) {
    TDataModAcMySql& module = Module();
    module.ConvertAllTypes = ui_->ChkAllTypes->isChecked();
    module.ViewsAsTables = ui_->ChkViewsAsTables->isChecked();
    const std::string target = ui_->Edit1->text().toStdString();
    DestinationScope destination(module);
    auto convert = [&](const std::string& database, const std::string& file, const QString& heading,
                       const std::function<QString(const verify::Receipt&)>& describe) {
        auto run = [&] { module.ConvertToAccess(database, file, structureOnly); };
        // A file dropped unfinished is not this run's: whatever has its name is not checked.
        auto landed = [&] { return !module.NewFileDropped(); };
        if (structureOnly) {
            run();
        } else {
            CopyWithReceipt(run, file, database, heading, landed, describe);
        }
    };
    if (SingleFile) {
        const std::string database = SelectedDatabase();
        std::vector<std::string> serverTables;
        if (!AskIntoExisting(database, target, serverTables)) {
            return;
        }
        std::function<QString(const verify::Receipt&)> describe;
        if (module.IntoExisting.enabled) {
            describe = [&](const verify::Receipt& receipt) {
                return ReceiptOfAddedTables(receipt, target, serverTables);
            };
        }
        convert(database, target, QString(), describe);
        return;
    }
    // Collected first: every conversion reloads the list, which clears the check marks.
    std::vector<std::string> checked;
    for (int i = 0; i < ui_->DBListBox->count(); ++i) {
        if (ui_->DBListBox->item(i)->checkState() == Qt::Checked) {
            checked.push_back(ui_->DBListBox->item(i)->text().toStdString());
        }
    }
    for (const std::string& name : checked) {
        // FOLDER/NAME.mdb (.accdb for Access 2007 and later), the folder text taken as typed; a
        // name that would leave the folder is refused with a message, and the next database
        // follows.
        if (const std::string file = module.FileInFolder(name, target); !file.empty()) {
            // One receipt per database: each says which one it is.
            if (MayReplace(file)) {
                convert(name, file,
                        QStringLiteral("Database %1 into %2:")
                            .arg(QString::fromStdString(name), QString::fromStdString(file)),
                        {});
            }
        }
    }
}

void TFmMain::A_CopyTablesExecute() {
    RunConversion([this] { CopyToAccess(false); });
}

void TFmMain::A_CopyStructuresExecute() {
    RunConversion([this] { CopyToAccess(true); });
}

void TFmMain::ComboAccessTypeChange() {
    // "MS Access 2000/XP", "MS Access 97", then Access 2007-2016: an Access 2007 file, which
    // every one of those versions opens.
    static constexpr int kEngineTypes[] = {5, 4, 6};
    const int index = ui_->ComboAccessType->currentIndex();
    Module().EngineType = index >= 0 && index < 3 ? kEngineTypes[index] : 5;

    // The chosen file follows the version: Access 2007 files are .accdb, older ones .mdb, and
    // other readers go by the name.
    const QString path = ui_->Edit1->text();
    const QString wanted =
        Module().EngineType >= 6 ? QStringLiteral(".accdb") : QStringLiteral(".mdb");
    if (!SingleFile || path.endsWith(wanted, Qt::CaseInsensitive)) {
        return;
    }
    for (const QString& other : {QStringLiteral(".mdb"), QStringLiteral(".accdb")}) {
        if (path.endsWith(other, Qt::CaseInsensitive)) {
            ui_->Edit1->setText(path.chopped(other.size()) + wanted);
            return;
        }
    }
}

bool TFmMain::AskAccessPassword(const std::string& fileName) {
    TDataModAcMySql& module = Module();
    const QString file = QString::fromStdString(fileName);
    QString prompt = QStringLiteral("%1 is protected by a database password.\nPassword:").arg(file);
    while (module.AccessPasswordNeeded(fileName)) {
        const std::optional<QString> typed =
            dialogs_.inputPassword(this, QStringLiteral("Database password"), prompt);
        if (!typed) {
            return false;
        }
        module.AccessPassword = typed->toStdString();
        prompt = QStringLiteral("That password does not open %1.\nPassword:").arg(file);
    }
    return true;
}

bool TFmMain::ServerHoldsDatabase(const std::string& name) {
    TDataModAcMySql& module = Module();
    const TNameList names = module.GetDatabaseList();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        return true;
    }
    // A server that keeps names in lower case takes any spelling of a name it holds as that one.
    module.OpenReadQuery("SELECT @@lower_case_table_names AS folding");
    module.QryRead.first();
    if (module.QryRead.eof() || module.QryRead.fieldByName("folding").asInteger() == 0) {
        return false;
    }
    const QString wanted = QString::fromStdString(name);
    return std::any_of(names.begin(), names.end(), [&](const std::string& held) {
        return QString::fromStdString(held).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

std::optional<QString> TFmMain::AskNewDatabaseName(const QString& suggestion) {
    for (;;) {
        const std::optional<QString> typed =
            dialogs_.inputText(this, QStringLiteral("new database name"),
                               QStringLiteral("Name of the new MySQL database:"), suggestion);
        // The box does not take a blank name; ask again.
        if (!typed || !typed->trimmed().isEmpty()) {
            return typed;
        }
    }
}

void TFmMain::CopyToServer(bool structureOnly) {
    TDataModAcMySql& module = Module();
    const std::string file = ui_->Edit2->text().toStdString();
    AccessPasswordScope password(module);
    // The file's own name is the likeliest choice.
    QString suggestion = QFileInfo(ui_->Edit2->text().trimmed()).completeBaseName();
    std::string database;
    for (;;) {
        const std::optional<QString> name = AskNewDatabaseName(suggestion);
        // Asked once: a password that opens the file is kept until the export is over.
        if (!name || !AskAccessPassword(file)) {
            return;
        }
        database = name->toStdString();
        // The tables go into a new database only: one the server holds already would take
        // them beside its own. Checked before anything runs.
        if (!ServerHoldsDatabase(database)) {
            break;
        }
        dialogs_.warning(this, QStringLiteral("The MySQL server already holds a database named "
                                              "\"%1\". Please choose a new name.")
                                   .arg(*name));
        suggestion = *name;
    }
    // A server that demands a primary key in every table: the tables without one are named
    // and an invisible key column offered, asked before anything is created.
    module.AddPrimaryKey = false;
    module.OnMissingPrimaryKeys = [this](const std::vector<std::string>& tables) {
        QString names;
        for (const std::string& t : tables) {
            names += (names.isEmpty() ? "" : ", ") + QString::fromStdString(t);
        }
        return dialogs_.ask(this,
                            QStringLiteral("The MySQL server demands a primary key in every "
                                           "table, and these tables have none: %1. Add an "
                                           "invisible numbered key column to each?")
                                .arg(names),
                            QStringLiteral("Add key columns"), QStringLiteral("Cancel"));
    };
    auto run = [&] {
        module.ConvertToServer(database, file, ui_->ComboTableType->currentText().toStdString(),
                               structureOnly);
    };
    if (structureOnly) {
        run();
        return;
    }
    // Nothing was copied when the database was not made: the review was closed, or a table
    // was refused before the script ran.
    auto landed = [&] {
        try {
            return ServerHoldsDatabase(database);
        } catch (const std::exception&) {
            return true;  // the receipt says what went wrong
        }
    };
    CopyWithReceipt(run, file, database, QString(), landed);
}

void TFmMain::A_CopyTables2SqlExecute() {
    RunConversion([this] { CopyToServer(false); });
}

void TFmMain::A_CopyStructures2SqlExecute() {
    RunConversion([this] { CopyToServer(true); });
}

}  // namespace velunder::app
