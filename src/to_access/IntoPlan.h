#pragma once

// What the server's tables and views do in an Access file that exists, decided from the names on
// both sides before anything is written.

#include <set>
#include <string>
#include <vector>

#include "adox/JetSession.h"
#include "mysql/FieldDef.h"
#include "to_access/IntoExisting.h"

namespace velunder {

struct IntoPlan {
    jet::CarryPlan carry;          // what of the file is kept
    std::set<std::string> append;  // server tables (lower case) whose rows go to the file's table
    std::set<std::string> skip;    // server tables and views (lower case) not copied
    // Why nothing may be written (clashes under Fail, what cannot be appended); empty when the
    // copy goes on.
    std::string refusal;
};

// The plan for server tables `tables` and views `views` (to become saved queries) going into the
// file open for reading in `file` (path `fileName`), as `into` says for each name the file holds.
IntoPlan planIntoExisting(const adox::JetSession& file, const std::string& fileName,
                          const std::vector<std::string>& tables,
                          const std::vector<std::string>& views, const IntoExistingFile& into);

// Why the server's columns `fields` of table `table` cannot go into the file's table whose columns
// accept `targets`: a column it lacks, or values of a kind it does not hold. Empty when they can;
// values too large for their column are found as the rows come.
std::string appendRefusal(const std::string& table, const std::vector<mysql::FieldDef>& fields,
                          const std::vector<adox::FieldTarget>& targets);

}  // namespace velunder
