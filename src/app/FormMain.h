#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UserDialogs.h"

namespace Ui {
class FmMain;
}

namespace velunder {
class TDataModAbstract;
class TDataModAcMySql;
namespace verify {
struct Receipt;
}
}  // namespace velunder

namespace velunder::app {

class TLogFm;

// The main window: connection settings, the server's databases and the two directions on two
// tabs, with the progress of the running conversion. Every action hands its inputs to the one
// converter module; the module reports back through its events.
class TFmMain : public QWidget {
  public:
    explicit TFmMain(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TFmMain() override;

    // Start-up creates the window before the module and the review dialog, then hands them over
    // here before the window is first shown.
    void Attach(TDataModAcMySql& module, TLogFm& logFm);
    // Connection fields given on the command line, in place of the form's defaults.
    void PresetConnection(const std::optional<QString>& host, const std::optional<QString>& port,
                          const std::optional<QString>& user,
                          const std::optional<QString>& password);

    // true: the selected database into the file in Edit1; false: every checked database into its
    // own file in the folder in Edit1.
    bool SingleFile = true;
    // The row last written to the row display; 0 at the start of each table.
    std::int64_t LastShownRow = 0;
    // The tick count at the start of the conversion; at its end, the milliseconds it took.
    std::uint32_t StartTicks = 0;

    // Action and control handlers. Those bound to controls run inside the error boundary.
    void A_ConnectExecute();
    void A_DisconnectExecute();
    void A_SelectSaveExecute();
    void A_SelectOpenExecute();
    void A_CopyTablesExecute();
    void A_CopyStructuresExecute();
    void A_CopyTables2SqlExecute();
    void A_CopyStructures2SqlExecute();
    void DBListBoxClick();
    void Edit1Change();
    void Edit2Change();
    void ComboAccessTypeChange();
    void ChkEditSqlClick();
    void LbWebClick();

    bool ConnectMySql();
    void DisconnectMySql();
    // The title names the cluster the connection reaches, and on a cluster the table type
    // becomes InnoDB, the one type it replicates; a single server keeps the title and type.
    void ShowServerKind();
    void RefreshDatabaseList();
    void SetSingleFileMode(bool value);
    bool AnyDatabaseChecked() const;

    // The progress display, hooked onto the module's events when the window is first shown.
    void ShowConvertBegin(TDataModAbstract* Sender, const std::string& databaseName,
                          int tableCount);
    void ShowTableBegin(TDataModAbstract* Sender, const std::string& tableName,
                        std::int64_t rowCount, int tableNumber);
    void ShowRowCopied(TDataModAbstract* Sender, std::int64_t rowNumber);
    void ShowConvertEnd(TDataModAbstract* Sender);

    // The review of the generated script, hooked onto OnEditSql by ChkEditSql.
    void ReviewSql(TDataModAbstract* Sender, bool& proceed);

    // True while a copy action runs; input that could start or disturb another is blocked.
    bool Converting() const { return converting_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ConversionGuard;
    // The connection fields as the window shows them.
    struct ServerFields {
        QString host, user, password, port;
        bool operator==(const ServerFields&) const = default;
    };
    ServerFields ShownServerFields() const;

    void FormShow();
    void ConnectHandlers();
    // Where errors that nothing caught end: one message box, and the window goes on.
    void RunAction(const std::function<void()>& handler);
    // The same boundary around a conversion, with the window's input blocked while it runs.
    void RunConversion(const std::function<void()>& handler);
    void SetConverting(bool converting);
    void CopyToAccess(bool structureOnly);
    void CopyToServer(bool structureOnly);
    // Runs a conversion and, once it has begun (its file made or opened) and, when `landed` is
    // given, it says the target was made, shows the receipt of the copy between `file` and
    // `database`, one line per table, after `heading` when there is one. `describe`, when given,
    // words the receipt in place of its plain lines.
    void CopyWithReceipt(const std::function<void()>& convert, const std::string& file,
                         const std::string& database, const QString& heading,
                         const std::function<bool()>& landed,
                         const std::function<QString(const verify::Receipt&)>& describe = {});
    // Asks until the module's AccessPassword opens the file; false when the user cancels.
    bool AskAccessPassword(const std::string& fileName);
    // Asks for the new database's name, starting from `suggestion`, until it is not blank;
    // nothing when the user cancels.
    std::optional<QString> AskNewDatabaseName(const QString& suggestion);
    // Whether the server holds a database of that name, by its own rule on letter case.
    bool ServerHoldsDatabase(const std::string& name);
    // false when `file` exists and the user does not want it replaced.
    bool MayReplace(const std::string& file);
    // For the single-file copy of `database` into `file`, which may exist: replace it, or add the
    // tables to it (the module's IntoExisting, with the user's answer for each table the file has
    // already; `serverTables` gets the database's tables). false when the user cancels or the
    // file cannot take the tables (a message says why).
    bool AskIntoExisting(const std::string& database, const std::string& file,
                         std::vector<std::string>& serverTables);
    // The receipt of tables added to an existing file: the lines of the tables made from the
    // server's, then the tables appended to and those the file kept.
    QString ReceiptOfAddedTables(const verify::Receipt& receipt, const std::string& file,
                                 const std::vector<std::string>& serverTables) const;
    // Where a file or folder picker opens: beside the path in `edit`, else where the last one
    // was chosen.
    QString PickerFolder(const QString& edit) const;
    void RememberPickerFolder(const QString& chosen, bool isFolder);
    std::string SelectedDatabase() const;
    TDataModAcMySql& Module() const;

    std::unique_ptr<Ui::FmMain> ui_;
    UserDialogs& dialogs_;
    TDataModAcMySql* module_ = nullptr;
    TLogFm* logFm_ = nullptr;
    // The current table's row count, which sets the row display's step.
    std::int64_t rowTotal_ = 0;
    // The documentation LbWeb opens; empty when it is not beside the program.
    QString docFile_;
    // The fields the open connection was made with: another Connect with other fields connects
    // anew instead of keeping the old server's list.
    std::optional<ServerFields> connectedWith_;
    // The folder of the last file or folder a picker returned; empty before the first.
    QString lastFolder_;
    bool shown_ = false;
    bool converting_ = false;
};

}  // namespace velunder::app
