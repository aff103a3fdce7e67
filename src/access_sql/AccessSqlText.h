#pragma once

// The SQL of a saved query as Access shows it in SQL view: clauses on lines of their own (CR LF
// between them), names bracketed where Access brackets them, and a closing ";".

#include <string>

#include "access_sql/QueryModel.h"

namespace velunder::access_sql {

// Throws QueryError when the joins do not fit the tables (a join type Access does not have, the
// same pair of tables joined two ways).
std::string accessSql(const QueryModel& query);

// A name as Access writes it in SQL: bracketed when it is not a plain word or is a reserved word.
std::string accessName(const std::string& name);

}  // namespace velunder::access_sql
