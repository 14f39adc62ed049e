#pragma once

// The conversion commands a run's warnings give on the system the tests
// are built for, written out in full: unix2dos and iconv on POSIX,
// Windows PowerShell on Windows. The names they are given hold no quote.

#include <string>

namespace linepik::testing {

#if defined(_WIN32)
inline std::string powershell_conversion(const std::string& file, const std::string& read) {
  return "Windows PowerShell: $f = Convert-Path '" + file + "'; [IO.File]::WriteAllLines(\"$f.new\", " + read +
         ", [Text.Encoding]::GetEncoding(437)); Move-Item -Force -LiteralPath \"$f.new\" -Destination $f";
}
inline std::string expected_to_crlf(const std::string& file) {
  return powershell_conversion(file, "[IO.File]::ReadAllLines($f, [Text.Encoding]::GetEncoding(437))");
}
inline std::string expected_from_utf8(const std::string& file) {
  return powershell_conversion(file, "(Get-Content $f -Encoding UTF8)");
}
inline std::string expected_from_utf16(const std::string& file, const std::string& encoding) {
  return powershell_conversion(file, encoding == "UTF-16BE" ? "[IO.File]::ReadAllLines($f, [Text.Encoding]::BigEndianUnicode)"
                                                            : "[IO.File]::ReadAllLines($f, [Text.Encoding]::Unicode)");
}
#else
inline std::string expected_to_crlf(const std::string& file) { return "unix2dos '" + file + "'"; }
inline std::string iconv_conversion(const std::string& file, const std::string& from) {
  return "iconv -f " + from + " -t CP437//TRANSLIT '" + file + "' > '" + file + ".cp437' && mv '" + file +
         ".cp437' '" + file + "'";
}
inline std::string expected_from_utf8(const std::string& file) { return iconv_conversion(file, "UTF-8"); }
inline std::string expected_from_utf16(const std::string& file, const std::string& encoding) {
  return iconv_conversion(file, encoding);
}
#endif

// The text as an editor saves it in UTF-16 little-endian, with the mark
// FF FE first or without.
inline std::string as_utf16le(const std::string& text, bool mark) {
  std::string wide = mark ? "\xFF\xFE" : "";
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

}  // namespace linepik::testing
