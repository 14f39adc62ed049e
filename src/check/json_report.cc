#include "check/json_report.h"

#include <nlohmann/json.hpp>

#include "check/check_program.h"
#include "common/log_text.h"

namespace linepik {

std::string json_report(const CheckResult& result, const std::string& directory) {
  nlohmann::json findings = nlohmann::json::array();
  for (const Finding& finding : result.findings) {
    findings.push_back({
        {"file", log_line(shown_name(finding.file, directory))},
        {"line", finding.line > 0 ? nlohmann::json(finding.line) : nlohmann::json(nullptr)},
        {"severity", finding.severity == Severity::error ? "error" : "warning"},
        {"kind", finding.kind},
        {"message", log_line(finding.text)},
    });
  }
  const std::size_t errors = result.count(Severity::error);
  const nlohmann::json report = {
      {"findings", std::move(findings)},
      {"summary",
       {{"errors", errors},
        {"warnings", result.count(Severity::warning)},
        {"run_succeeds", errors == 0},
        {"text", summary_line(result)}}},
  };
  return report.dump(2) + "\n";
}

}  // namespace linepik
