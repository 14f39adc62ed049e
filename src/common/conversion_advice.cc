#include "common/conversion_advice.h"

#include "common/text_checks.h"

namespace linepik {
namespace {

// The text with `from` put as `to` where it occurs.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string shown_name(const Text& file, const std::string& directory) {
  const bool relative = file.empty() || !(file[0] == '/' || file[0] == '\\' || (file.size() >= 2 && file[1] == ':'));
  if (directory == "." || !relative) return file;
  return directory + (directory.ends_with('/') || directory.ends_with('\\') ? "" : "/") + file;
}

ConversionAdvice posix_conversion_advice(const std::string& directory) {
  return {[directory](const std::string& file) { return lf_to_crlf_command(shown_name(file, directory)); },
          [directory](const std::string& file) { return utf8_to_cp437_command(shown_name(file, directory)); },
          [directory](const std::string& file, std::string_view encoding) {
            return utf16_to_cp437_command(shown_name(file, directory), encoding);
          },
          true};
}

ConversionAdvice windows_conversion_advice(const std::string& directory) {
  // Windows PowerShell writes CR LF line ends; the lines go to a new file,
  // which then takes the old one's place.
  const auto command = [directory](const std::string& file, const std::string& read) {
    return "Windows PowerShell: $f = Convert-Path '" + replaced(shown_name(file, directory), "'", "''") +
           "'; [IO.File]::WriteAllLines(\"$f.new\", " + read +
           ", [Text.Encoding]::GetEncoding(437)); Move-Item -Force -LiteralPath \"$f.new\" -Destination $f";
  };
  return {[command](const std::string& file) {
            return command(file, "[IO.File]::ReadAllLines($f, [Text.Encoding]::GetEncoding(437))");
          },
          [command](const std::string& file) { return command(file, "(Get-Content $f -Encoding UTF8)"); },
          [command](const std::string& file, std::string_view encoding) {
            return command(file, encoding == "UTF-16BE" ? "[IO.File]::ReadAllLines($f, [Text.Encoding]::BigEndianUnicode)"
                                                        : "[IO.File]::ReadAllLines($f, [Text.Encoding]::Unicode)");
          }};
}

ConversionAdvice built_for_conversion_advice() {
#if defined(_WIN32)
  return windows_conversion_advice(".");
#else
  return posix_conversion_advice(".");
#endif
}

}  // namespace linepik
