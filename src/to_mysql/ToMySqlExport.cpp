/*
 * Binds the export to the session, file and module parts the caller hands in; most are held by
 * reference, so they must outlive the object.
 */
#include "to_mysql/ToMySqlExport.h"

#include "to_mysql/TableFit.h"

namespace velunder {

ToMySqlExport::ToMySqlExport(ServerSession server, AccessFile& file, ConversionEvents events,
                             MessageSink& messages, ToMySqlParts parts)
    : server_(server),
      file_(file),
      events_(events),
      TheSqlConnection(server.connection),
      QryRead(server.catalog),
      ADOConnection1(file.connection),
      AdoTable(file.table),
      Catalog(file.catalog),
      Messages(messages),
      QryTable(parts.QryTable),
      CreateTableText(parts.CreateTableText),
      SqlScript(parts.SqlScript),
      OnNotice(parts.OnNotice),
      ExportViews(parts.ExportViews),
      CopyRelationships(parts.CopyRelationships),
      AddPrimaryKey(parts.AddPrimaryKey),
      OnMissingPrimaryKeys(parts.OnMissingPrimaryKeys),
      fit_(std::make_unique<TableFit>()) {}

// Defined here because the header only forward-declares TableFit, and unique_ptr needs the
// complete type to delete it.
ToMySqlExport::~ToMySqlExport() = default;

}  // namespace velunder
