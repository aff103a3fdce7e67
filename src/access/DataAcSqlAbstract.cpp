/*
 * Builds on the base module's creation step, then sets Access 2000/XP for new files.
 */
#include "access/DataAcSqlAbstract.h"

namespace velunder {

TDataModAcSqlAbstract::TDataModAcSqlAbstract(MessageSink& messages) : TDataModAbstract(messages) {}

void TDataModAcSqlAbstract::DataModuleCreate() {
    TDataModAbstract::DataModuleCreate();
    EngineType = 5;
}

}  // namespace velunder
