/*
 * Cuts the whole script up first, then sends the pieces one after another.
 */
#include "mysql/ScriptProcessor.h"

#include "mysql/Connection.h"
#include "mysql/ScriptSplitter.h"

namespace velunder::mysql {

void ScriptProcessor::execute() {
    for (const std::string& statement : splitScript(script_)) {
        connection_.execute(statement);
    }
}

}  // namespace velunder::mysql
