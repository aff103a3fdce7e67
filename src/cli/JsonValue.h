#pragma once

// JSON text of Jet values, as the export format fixes it: integers as integers, single and
// double in their shortest round-trip form, currency with 4 decimals, decimal with the column's
// scale, dates as "YYYY-MM-DD HH:MM:SS", GUIDs in braces, binary as {"$binary": base64}.

#include <string>
#include <string_view>

#include "jet/api/Values.h"

namespace velunder::cli {

void appendJsonString(std::string& out, std::string_view utf8);
void appendJsonValue(std::string& out, const jet::Value& v);

// Pieces shared with the schema output.
std::string formatDateTime(double days);
std::string base64(const jet::Bytes& b);

}  // namespace velunder::cli
