// Operations of the dialect that are not built yet. The module must be instantiable today, so
// each one refuses clearly instead; the change that builds one removes it from this file


#include "common/Exception.h"
#include "converter/DataAccMySql.h"

namespace velunder {

namespace {

[[noreturn]] void notBuilt() {
    throw Exception("not implemented yet");
}

}  // namespace

bool TDataModAcMySql::BuildCreateTableSql(const std::string&, const std::string&) {
    notBuilt();
}

bool TDataModAcMySql::ExportAccessToServer(const std::string&, const std::string&, bool) {
    notBuilt();
}

// Belongs to TDataModAcSqlAbstract; its body moves there with the export.
void TDataModAcSqlAbstract::ConvertToServer(const std::string&, const std::string&,
                                            const std::string&, bool) {
    notBuilt();
}

}  // namespace velunder
