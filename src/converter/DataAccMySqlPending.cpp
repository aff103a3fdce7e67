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

bool TDataModAcMySql::BuildAccessTable(const std::string&) {
    notBuilt();
}

void TDataModAcMySql::CopyDatabaseToAccess(const std::string&, bool) {
    notBuilt();
}

}  // namespace velunder
