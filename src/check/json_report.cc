/*
 * Renders the outcome of a check as indented JSON in one shape for both cases: a findings array
 * and a summary whose counts are null when no check ran.
 */
#include "check/json_report.h"

#include <nlohmann/json.hpp>

#include "check/check_program.h"
#include "common/log_text.h"

namespace linepik {

std::string json_report(const CheckResult& result, const std::string& directory) {
  // An explicit array, so that no findings gives [] and not null.
  nlohmann::json findings = nlohmann::json::array();
  for (const Finding& finding : result.findings) {
    // A line of 0 means the finding has no line of its own, and goes out as null.
    findings.push_back({
        {"file", log_line(shown_name(finding.file, directory))},
        {"line", finding.line > 0 ? nlohmann::json(finding.line) : nlohmann::json(nullptr)},
        {"severity", finding.severity == Severity::error ? "error" : "warning"},
        {"kind", finding.kind},
        {"message", log_line(finding.text)},
    });
  }
  // Warnings leave run_succeeds true; one error makes it false.
  const std::size_t errors = result.count(Severity::error);
  const nlohmann::json report = {
      {"findings", std::move(findings)},
      {"summary",
       {{"checked", true},
        {"errors", errors},
        {"warnings", result.count(Severity::warning)},
        {"run_succeeds", errors == 0},
        {"text", summary_line(result)}}},
  };
  // dump throws on text that is not valid UTF-8, so bytes from files or names must pass log_line
  // first.
  return report.dump(2) + "\n";
}

// Nothing was checked, so nothing is counted: null, which no test for 0
// or true takes for a clean check.
std::string json_not_run(const std::string& text) {
  const nlohmann::json report = {
      {"findings", nlohmann::json::array()},
      {"summary",
       {{"checked", false},
        {"errors", nullptr},
        {"warnings", nullptr},
        {"run_succeeds", nullptr},
        {"text", log_line(text)}}},
  };
  return report.dump(2) + "\n";
}

}  // namespace linepik
