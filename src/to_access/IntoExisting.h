#pragma once

// Adding the server's tables to an Access file that exists, keeping everything else it holds.

#include <map>
#include <string>
#include <vector>

namespace velunder {

// What becomes of a server table whose name the existing Access file already holds (letter case
// aside) when the tables go into that file.
enum class ExistingTable {
    Fail,     // nothing is written; the clashes are named
    Replace,  // the file's table is dropped and made anew from the server's
    Append,   // the server's rows are added to the file's table, columns matched by name
    Skip,     // the file's table stays as it is; the server's is not copied
};

// Adding the server's tables to an Access file that exists, keeping everything else it holds,
// instead of making a new file.
struct IntoExistingFile {
    bool enabled = false;
    ExistingTable onClash = ExistingTable::Fail;
    // Per server table (its name as the server spells it), overriding onClash: the window's
    // answers to its one box of clashes.
    std::map<std::string, ExistingTable> perTable;
};

// The server tables among `serverTables` whose names a user table of the Access file `file`
// already has (letter case aside), as the server spells them, in the order given. `password` opens
// a protected or encrypted file (empty for none). Throws the engine's error when the file cannot
// be opened.
std::vector<std::string> clashingTables(const std::string& file, const std::string& password,
                                        const std::vector<std::string>& serverTables);

}  // namespace velunder
