// The copy actions of both tabs and the blocking of input while a conversion runs.

#include <vector>

#include "app/FormMain.h"
#include "mysql_dialect/DataAccMySql.h"
#include "ui_FmMain.h"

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

void TFmMain::CopyToAccess(bool structureOnly) {
    TDataModAcMySql& module = Module();
    module.ConvertAllTypes = ui_->ChkAllTypes->isChecked();
    const std::string target = ui_->Edit1->text().toStdString();
    auto convert = [&](const std::string& database, const std::string& file) {
        // A file dropped unfinished is not this run's: whatever has its name is not checked.
        auto run = [&] {
            module.ConvertToAccess(database, file, structureOnly);
            return !module.NewFileDropped();
        };
        if (structureOnly) {
            run();
        } else {
            CopyWithReceipt(run, file, database);
        }
    };
    if (SingleFile) {
        convert(SelectedDatabase(), target);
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
            convert(name, file);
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
}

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

}  // namespace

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

void TFmMain::CopyToServer(bool structureOnly) {
    const std::optional<QString> name =
        dialogs_.inputText(this, QStringLiteral("new database name"), QString());
    if (!name) {
        return;
    }
    TDataModAcMySql& module = Module();
    const std::string database = name->toStdString();
    const std::string file = ui_->Edit2->text().toStdString();
    AccessPasswordScope password(module);
    if (!AskAccessPassword(file)) {
        return;
    }
    auto run = [&] {
        module.ConvertToServer(database, file, ui_->ComboTableType->currentText().toStdString(),
                               structureOnly);
        return true;  // a database partly filled is this run's, and its receipt says how far
    };
    if (structureOnly) {
        run();
    } else {
        CopyWithReceipt(run, file, database);
    }
}

void TFmMain::A_CopyTables2SqlExecute() {
    RunConversion([this] { CopyToServer(false); });
}

void TFmMain::A_CopyStructures2SqlExecute() {
    RunConversion([this] { CopyToServer(true); });
}

}  // namespace velunder::app
