#pragma once

#include <string>

#include "check/check_files.h"

namespace linepik {

// The report as one JSON document, ended by a line end: every finding
// (file as the report names it, line or null, severity, kind, message)
// and the summary ("checked" true, the counts, "run_succeeds", the
// summary line). Names and messages are escaped as the plain report
// escapes them, so the document is ASCII whatever bytes the files hold.
std::string json_report(const CheckResult& result, const std::string& directory);

// The document when the check could not run (a usage error, a DIR that is
// no directory): no finding, the summary's "checked" false, its counts and
// "run_succeeds" null, and `text`, the one line said on standard error too.
std::string json_not_run(const std::string& text);

}  // namespace linepik
