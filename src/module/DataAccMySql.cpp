#include "module/DataAccMySql.h"

#include <exception>

#include "to_mysql/TableFit.h"

namespace velunder {

TDataModAcMySql::TDataModAcMySql(MessageSink& messages)
    : TDataModAcSqlAbstract(messages),
      QryTable(TheSqlConnection),
      fit_(std::make_unique<TableFit>()) {}

TDataModAcMySql::~TDataModAcMySql() = default;

std::unique_ptr<TDataModAcMySql> CreateDataModAcMySql(MessageSink& messages) {
    auto module = std::make_unique<TDataModAcMySql>(messages);
    try {
        module->DataModuleCreate();
    } catch (const std::exception& e) {
        messages.show(e.what());
    }
    return module;
}

}  // namespace velunder
