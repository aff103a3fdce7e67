#pragma once

#include <string>
#include <vector>

namespace velunder {

// A foreign key of a MySQL table, as information_schema describes it.
struct TForeignKey {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    std::string referencedSchema;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
    // As the server spells them: CASCADE, SET NULL, SET DEFAULT, RESTRICT, NO ACTION.
    std::string updateRule;
    std::string deleteRule;
};

}  // namespace velunder
