#pragma once

#include <string>

#include "check/check_files.h"

namespace linepik {

// The report as one JSON document, ended by a line end: every finding
// (file as the report names it, line or null, severity, kind, message)
// and the summary. Names and messages are escaped as the plain report
// escapes them, so the document is ASCII whatever bytes the files hold.
std::string json_report(const CheckResult& result, const std::string& directory);

}  // namespace linepik
