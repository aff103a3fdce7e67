/*
 * Passes each call on the Access file to file_, whose state the module's public references expose.
 * A conversion opens or creates the file, copies, then closes it, or abandons it when an exception
 * stops the copy.
 */
#include "module/DataAcSqlAbstract.h"

#include "common/Exception.h"

namespace velunder {

TDataModAcSqlAbstract::TDataModAcSqlAbstract(MessageSink& messages)
    : TDataModAbstract(messages),
      file_(messages),
      ADOConnection1(file_.connection),
      AdoTable(file_.table),
      Catalog(file_.catalog),
      AccessConnectionString(file_.connectionString),
      EngineType(file_.engineType),
      AccessPassword(file_.password) {}

// Freeing the module closes its connections (the Access side's own destructor); a file being
// written is finished consistent.
TDataModAcSqlAbstract::~TDataModAcSqlAbstract() = default;

bool TDataModAcSqlAbstract::CreateAccessFile(const std::string& fileName) {
    return OpenAccessFile(fileName, true);
}

bool TDataModAcSqlAbstract::OpenAccessFile(const std::string& fileName, bool create) {
    return file_.open(fileName, create);
}

bool TDataModAcSqlAbstract::AccessPasswordNeeded(const std::string& fileName) const {
    return file_.passwordNeeded(fileName);
}

bool TDataModAcSqlAbstract::ConnectToServer(const std::string& userName,
                                            const std::string& password) {
    return file_.connectToServer(userName, password);
}

void TDataModAcSqlAbstract::CloseAccessFile() {
    file_.close();
}

bool TDataModAcSqlAbstract::FinishAccessFile(bool complete) {
    return file_.finish(complete);
}

void TDataModAcSqlAbstract::AbandonAccessFile() noexcept {
    // An exception leaving this noexcept method would end the program; both conversions call it
    // inside catch (...) before they rethrow.
    file_.abandon();
}

void TDataModAcSqlAbstract::DataModuleCreate() {
    TDataModAbstract::DataModuleCreate();
    // The reference writes straight into file_. With 5, FileInFolder gives names ending in .mdb;
    // from 6 on, .accdb.
    EngineType = 5;
}

void TDataModAcSqlAbstract::ShowError(const std::exception& e, const std::string& suffix) {
    // Nothing is put between the two parts, so a suffix brings its own leading space.
    Messages.show(errorText(e) + suffix);
}

}  // namespace velunder
