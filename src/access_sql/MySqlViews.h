#pragma once

// The saved queries of a file as MySQL views: which become views, in an order where each comes
// after the views it reads, and which are left out and why.

#include <string>
#include <vector>

#include "access_sql/MySqlTranslation.h"
#include "jet/api/Reading.h"

namespace velunder::access_sql {

struct PlannedView {
    std::string name;
    std::string accessSql;              // as Access shows it; empty when it could not be rebuilt
    std::string createView;             // "CREATE VIEW ... AS SELECT ...;" when created
    std::vector<std::string> problems;  // why it is left out
};

struct ViewPlan {
    std::vector<PlannedView> views;    // to create, each after the views it reads
    std::vector<PlannedView> leftOut;  // in catalogue order
};

// `tables`: the MySQL tables the views may read, with their columns in the file's order.
ViewPlan planViews(const std::vector<jet::SavedQuery>& queries,
                   const std::vector<SourceColumns>& tables);

}  // namespace velunder::access_sql
