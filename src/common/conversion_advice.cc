#include "common/conversion_advice.h"

#include "common/text_checks.h"

namespace linepik {
namespace {

// Every conversion is linepik-check --fix's, which gives the same bytes on
// every system: the commands each system has for it convert by its locale
// or its own code page, and lose letters without a word.
ConversionAdvice fix_advice(const std::string& command, bool backslash_in_names) {
  return {[command](const std::string&) { return command; }, [command](const std::string&) { return command; },
          [command](const std::string&, std::string_view) { return command; }, backslash_in_names};
}

}  // namespace

std::string shown_name(const Text& file, const std::string& directory) {
  const bool relative = file.empty() || !(file[0] == '/' || file[0] == '\\' || (file.size() >= 2 && file[1] == ':'));
  if (directory == "." || !relative) return file;
  return directory + (directory.ends_with('/') || directory.ends_with('\\') ? "" : "/") + file;
}

ConversionAdvice posix_conversion_advice(const std::string& directory) {
  return fix_advice("linepik-check --fix" + (directory == "." ? std::string() : " " + shell_word(directory)), true);
}

// A Windows name holds no double quote: between two, any name is one word
// of cmd and PowerShell alike.
ConversionAdvice windows_conversion_advice(const std::string& directory) {
  return fix_advice("linepik-check --fix" + (directory == "." ? std::string() : " \"" + directory + "\""), false);
}

ConversionAdvice built_for_conversion_advice() {
#if defined(_WIN32)
  return windows_conversion_advice(".");
#else
  return posix_conversion_advice(".");
#endif
}

}  // namespace linepik
