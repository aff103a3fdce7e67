#pragma once

#include <cstdint>
#include <string>

#include "module/DataAbstract.h"
#include "session/AccessFile.h"
#include "session/EventDef.h"
#include "session/NameList.h"

namespace velunder {

// The middle class of the converter module: the Access side (one ADO connection, the catalogue
// of the file, the builders of tables, columns and indexes), the conversion events and the entry
// points of both directions. Every operation that speaks to the server is left to the dialect
// class (TDataModAcMySql); this class is never used on its own.
class TDataModAcSqlAbstract : public TDataModAbstract {
    // The Access side itself, handed to each conversion; the published fields below are its
    // parts under the module's names. Declared first, as they refer to it.
    AccessFile file_;

  public:
    explicit TDataModAcSqlAbstract(MessageSink& messages);
    ~TDataModAcSqlAbstract() override;

    // Components: the connection to the Access file and the table-direct record set on it.
    std::shared_ptr<adox::Connection>& ADOConnection1;
    adox::Recordset& AdoTable;

    TRowCopiedEvent OnRowCopied;
    TTableBeginEvent OnTableBegin;
    TConvertBeginEvent OnConvertBegin;
    TConvertEndEvent OnConvertEnd;
    TEditSqlEvent OnEditSql;

    // The catalogue of the file last created or opened; none at creation.
    adox::CatalogPtr& Catalog;
    // The connection string built by the last OpenAccessFile; reused by ConnectToServer.
    std::string& AccessConnectionString;
    // Jet engine type of new files: 5 for Access 2000/XP, 4 for Access 97.
    std::int32_t& EngineType;
    // The Access database password: it protects the files CreateAccessFile makes and opens a
    // protected file; empty for none. It goes into the connection string, quoted.
    std::string& AccessPassword;

    // The databases the server shows to the connected user, in the server's order.
    virtual TNameList GetDatabaseList() = 0;
    // The tables of one database, in the server's order.
    virtual TNameList GetTableList(const std::string& databaseName) = 0;
    // One server table rebuilt as a table of the open Access file; false after a shown error.
    virtual bool BuildAccessTable(const std::string& tableName) = 0;
    // All tables of the current database into the open Access file, rows unless structureOnly.
    virtual void CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) = 0;
    // One database into one new Access file. The file is built under a temporary name and
    // takes its name only when every table (and, unless structureOnly, every row) is in it;
    // otherwise it is dropped, a file of that name stays as it was, and a message says so.
    virtual void ConvertToAccess(const std::string& databaseName, const std::string& fileName,
                                 bool structureOnly);
    // Folder mode: one database into FOLDER/NAME.mdb through ConvertToAccess. A name that would
    // put the file outside the folder (it holds "/", "\" or "..") is refused with a message
    // naming the database, and nothing is written.
    // FOLDER/NAME.mdb for a database copied into a folder; empty, after a message, for a name
    // that would leave the folder.
    std::string FileInFolder(const std::string& databaseName, const std::string& folder);
    void ConvertToAccessInFolder(const std::string& databaseName, const std::string& folder,
                                 bool structureOnly);
    // The CREATE TABLE statement of one table of the open Access file, added to the script.
    virtual bool BuildCreateTableSql(const std::string& tableName,
                                     const std::string& tableType) = 0;
    // The open Access file into a new server database.
    virtual bool ExportAccessToServer(const std::string& newDatabaseName,
                                      const std::string& tableType, bool structureOnly) = 0;

    // The creation step: the base's start-up check, then the default Access version.
    void DataModuleCreate();

    // Access file and catalogue.
    bool CreateAccessFile(const std::string& fileName);
    bool OpenAccessFile(const std::string& fileName, bool create);
    // True when the file asks for a database password that AccessPassword does not give.
    bool AccessPasswordNeeded(const std::string& fileName) const;
    bool ConnectToServer(const std::string& userName, const std::string& password);
    void CloseAccessFile();
    // The end of a new file's conversion: a complete file is finished and takes its name (an
    // older file of that name gives way only now); an incomplete one, or one that cannot be
    // finished, is dropped, and a message says that nothing was replaced. True when the file
    // took its name.
    bool FinishAccessFile(bool complete);
    // Whether the last ConvertToAccess dropped its file unfinished: there is no file of that run
    // to check.
    bool NewFileDropped() const { return file_.newFileDropped(); }
    // Closes whatever an interrupted conversion left open on the Access side (record set,
    // catalogue, connection), without raising: the conversion's own error is the one to report.
    void AbandonAccessFile() noexcept;

    // Table and column builders: each makes its object, sets its type and properties in a fixed
    // order and appends it; the builders catch nothing.
    void CreateAccessTable(const adox::CatalogPtr& catalog, const std::string& tableName,
                           adox::TablePtr& table);
    void AddTextColumn(const adox::TablePtr& table, const std::string& columnName,
                       std::int32_t size, const std::string& defaultText, bool nullable,
                       bool allowZeroLength, bool compressedUnicode, adox::ColumnPtr& column);
    void AddIntegerColumn(const adox::TablePtr& table, const std::string& columnName,
                          std::int32_t adoType, const std::string& defaultText, bool nullable,
                          adox::ColumnPtr& column);
    void AddCounterColumn(const adox::TablePtr& table, const std::string& columnName,
                          std::int32_t seed, std::int32_t increment, adox::ColumnPtr& column);
    void AddMemoColumn(const adox::TablePtr& table, const std::string& columnName, bool nullable,
                       bool allowZeroLength, bool compressedUnicode, adox::ColumnPtr& column);
    void AddBinaryColumn(const adox::TablePtr& table, const std::string& columnName, bool nullable,
                         adox::ColumnPtr& column);
    // A Binary column of `size` bytes (up to 255, 510 in .accdb files).
    void AddVarBinaryColumn(const adox::TablePtr& table, const std::string& columnName,
                            std::int32_t size, bool nullable, adox::ColumnPtr& column);
    void AddDateColumn(const adox::TablePtr& table, const std::string& columnName,
                       const std::string& defaultText, bool nullable, adox::ColumnPtr& column);
    // Date/Time Extended (Access 2016 files and later): a date and time exact to 100 ns.
    void AddExtendedDateColumn(const adox::TablePtr& table, const std::string& columnName,
                               const std::string& defaultText, bool nullable,
                               adox::ColumnPtr& column);
    void AddFloatColumn(const adox::TablePtr& table, const std::string& columnName,
                        std::int32_t adoType, const std::string& defaultText, bool nullable,
                        std::int32_t precision, adox::ColumnPtr& column);
    void AddDecimalColumn(const adox::TablePtr& table, const std::string& columnName,
                          std::int32_t adoType, const std::string& defaultText,
                          std::int32_t precision, std::int32_t scale, bool nullable,
                          adox::ColumnPtr& column);
    // Makes the index on the first call for a name and adds the column to it on later calls.
    void AddIndex(const adox::TablePtr& table, const std::string& indexName,
                  const std::string& columnName, bool primaryKey, bool unique,
                  adox::IndexPtr& index);

    // The Access-to-MySQL direction: opens the file, exports it, closes it.
    void ConvertToServer(const std::string& newDatabaseName, const std::string& fileName,
                         const std::string& tableType, bool structureOnly);

    // The Access side as a conversion is handed it.
    AccessFile& File() { return file_; }

  protected:
    // Shows a caught error as "class name--message" followed by `suffix`.
    void ShowError(const std::exception& e, const std::string& suffix = {});
};

}  // namespace velunder
