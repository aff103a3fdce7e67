#include "mysql_dialect/DataAccMySql.h"

#include <exception>

namespace velunder {

TDataModAcMySql::TDataModAcMySql(MessageSink& messages)
    : TDataModAcSqlAbstract(messages), QryTable(TheSqlConnection) {}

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
