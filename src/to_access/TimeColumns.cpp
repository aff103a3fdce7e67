// Date and time fields with digits of a second. Access's Date/Time keeps no exact fraction of a
// second; Date/Time Extended keeps seven digits, which MySQL's six always fit, but only files of
// Access 2019 and later hold it: an Access 2016 file is made one when it gets such a column.

#include <string_view>

#include "adox/Catalog.h"
#include "to_access/TableBuilders.h"
#include "to_access/ToAccessCopy.h"

namespace velunder {

namespace {

// The digits of a second a type text declares: 6 for "datetime(6)", 0 for "time" or "date".
int fractionDigits(std::string_view typeText) {
    const size_t open = typeText.find('(');
    const size_t close = typeText.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return 0;
    }
    int digits = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (typeText[i] < '0' || typeText[i] > '9') {
            return 0;
        }
        digits = digits * 10 + (typeText[i] - '0');
    }
    return digits;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

}  // namespace

void ToAccessCopy::addTimeColumn(const adox::TablePtr& table, const std::string& tableName,
                                 const std::string& fieldName, const std::string& typeText,
                                 const std::string& defaultText, bool nullable,
                                 adox::ColumnPtr& column) {
    if (fractionDigits(typeText) == 0) {
        addDateColumn(table, fieldName, defaultText, nullable, column);
    } else if (options_.engineType >= adox::kEngineAccess2016) {
        addExtendedDateColumn(table, fieldName, defaultText, nullable, column);
        extendedTimes_.push_back(tableName + "." + fieldName);
    } else {
        addDateColumn(table, fieldName, defaultText, nullable, column);
        coarseTimes_.push_back(tableName + "." + fieldName);
    }
}

void ToAccessCopy::reportTimeColumns() {
    if (!coarseTimes_.empty()) {
        notice("Date/Time columns keep no exact fraction of a second: the values of " +
               joined(coarseTimes_) +
               " lose their digits after the second (an Access 2016 file keeps them, as Date/Time "
               "Extended)");
    }
    if (!extendedTimes_.empty()) {
        notice(
            "The file is made in the Access 2019 format, the first to hold Date/Time Extended "
            "columns (" +
            joined(extendedTimes_) + "); Access versions before 2019 do not open it");
    }
}

}  // namespace velunder
