#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// The events of the converter module. Each holds either nothing or one handler (usually a lambda
// bound to the object it belongs to); the module calls a handler only when one is assigned, and
// every conversion event passes the module itself as Sender.
namespace velunder {

class TDataModAbstract;

// The text of an error caught inside the module.
using TErrorTextEvent = std::function<void(const std::string& text)>;
// A conversion starts: the database and how many tables it has.
using TConvertBeginEvent =
    std::function<void(TDataModAbstract* Sender, const std::string& databaseName, int tableCount)>;
// A table's rows start. The row count comes before the table number (counted from 1).
using TTableBeginEvent = std::function<void(TDataModAbstract* Sender, const std::string& tableName,
                                            std::int64_t rowCount, int tableNumber)>;
// A row was stored in the target; rows are counted from 1 within the table.
using TRowCopiedEvent = std::function<void(TDataModAbstract* Sender, std::int64_t rowNumber)>;
using TConvertEndEvent = std::function<void(TDataModAbstract* Sender)>;
// The generated script may be reviewed; proceed is true on entry, and the script runs only if it
// is still true afterwards.
using TEditSqlEvent = std::function<void(TDataModAbstract* Sender, bool& proceed)>;

// The conversion events of the module as a conversion fires them: the module's own fields, so a
// handler assigned or cleared meanwhile is the one called, and the module as Sender.
struct ConversionEvents {
    TDataModAbstract* sender;
    const TRowCopiedEvent& OnRowCopied;
    const TTableBeginEvent& OnTableBegin;
    const TConvertBeginEvent& OnConvertBegin;
    const TConvertEndEvent& OnConvertEnd;
    const TEditSqlEvent& OnEditSql;
};

// Calls the event's handler when one is assigned; an empty event does nothing.
template <class Event, class... Args>
void Fire(const Event& event, Args&&... args) {
    if (event) {
        event(std::forward<Args>(args)...);
    }
}

}  // namespace velunder
