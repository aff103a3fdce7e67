/*
 * Builds the MySQL converter module together with its Access-to-MySQL export, then runs the
 * creation step separately, so a failure there still leaves a constructed module to return.
 */
#include "module/DataAccMySql.h"

#include <exception>

namespace velunder {

// toMySql_ is declared last in the class, so the query, texts and options handed to the export are
// already constructed at this point. Moving it up in the header would break that.
TDataModAcMySql::TDataModAcMySql(MessageSink& messages)
    : TDataModAcSqlAbstract(messages),
      QryTable(TheSqlConnection),
      toMySql_(std::make_unique<ToMySqlExport>(
          Session(), File(),
          ConversionEvents{this, OnRowCopied, OnTableBegin, OnConvertBegin, OnConvertEnd,
                           OnEditSql},
          Messages,
          ToMySqlParts{QryTable, CreateTableText, SqlScript, OnNotice, ExportViews,
                       CopyRelationships, AddPrimaryKey, OnMissingPrimaryKeys})) {}

TDataModAcMySql::~TDataModAcMySql() = default;

std::unique_ptr<TDataModAcMySql> CreateDataModAcMySql(MessageSink& messages) {
    // Construction stands outside the try, so an exception from the constructor reaches the
    // caller.
    auto module = std::make_unique<TDataModAcMySql>(messages);
    try {
        module->DataModuleCreate();
    } catch (const std::exception& e) {
        messages.show(e.what());
    }
    return module;
}

}  // namespace velunder
