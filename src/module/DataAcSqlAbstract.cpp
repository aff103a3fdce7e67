#include "module/DataAcSqlAbstract.h"

#include "common/Exception.h"

namespace velunder {

TDataModAcSqlAbstract::TDataModAcSqlAbstract(MessageSink& messages)
    : TDataModAbstract(messages), ADOConnection1(std::make_shared<adox::Connection>()) {
    AdoTable.SetConnection(ADOConnection1);
}

TDataModAcSqlAbstract::~TDataModAcSqlAbstract() {
    // Freeing the module closes its connections; a file being written is finished consistent.
    try {
        AdoTable.Close();
        Catalog.reset();
        ADOConnection1->Close();
    } catch (...) {
    }
}

void TDataModAcSqlAbstract::DataModuleCreate() {
    TDataModAbstract::DataModuleCreate();
    EngineType = 5;
}

void TDataModAcSqlAbstract::ShowError(const std::exception& e, const std::string& suffix) {
    Messages.show(errorText(e) + suffix);
}

}  // namespace velunder
