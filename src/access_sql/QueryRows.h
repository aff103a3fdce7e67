#pragma once

// A select or union query model as the file stores it: the catalogue flags and the MSysQueries
// rows, in the order Access writes them. readQueryModel reads them back to the same model.

#include "access_sql/QueryModel.h"
#include "jet/api/Reading.h"

namespace velunder::access_sql {

// Only select and union queries; throws QueryError for other kinds.
jet::SavedQuery savedQueryOf(const QueryModel& query);

}  // namespace velunder::access_sql
