#include "screens/screen_files.h"

#include "common/failure.h"

namespace linepik {
namespace {

constexpr int screen_height = 23;
constexpr std::size_t title_row = 11;
constexpr std::size_t line_row = 13;
constexpr std::size_t footer_row = 16;


Text indented(const ScreenText& text) { return Text(static_cast<std::size_t>(text.indent), ' ') + text.text; }

// Both screens share the picture: title, chosen line and footer on the same
// rows in the same columns, every other row empty.
std::vector<Text> picture(const Text& title_row_text, const Text& line_row_text, const Text& footer_row_text) {
  std::vector<Text> lines(screen_height);
  lines[title_row - 1] = title_row_text;
  lines[line_row - 1] = line_row_text;
  lines[footer_row - 1] = footer_row_text;
  return lines;
}

}  // namespace

std::vector<Text> ansi_screen_lines(const ScreenText& title, const ScreenText& line, const Text& title_sgr,
                                    const Text& line_sgr) {
  const Text csi = "\x1b[";
  std::vector<Text> lines = picture(csi + title_sgr + indented(title), csi + line_sgr + indented(line),
                                    csi + "0;0;37m" + Text(footer_text));
  lines.front() = csi + "J";   // erase from the cursor down
  lines.back() = csi + "0m";   // reset every attribute
  return lines;
}

std::vector<Text> mono_screen_lines(const Text& mono_first_line, const ScreenText& title, const ScreenText& line) {
  std::vector<Text> lines = picture(indented(title), indented(line), Text(footer_text));
  lines.front() = mono_first_line;
  return lines;
}

void write_screen_file(Files& files, const Text& name, const std::vector<Text>& lines) {
  Text bytes;
  for (const Text& line : lines) bytes += line + "\r\n";
  std::string error;
  const auto screen = files.create_screen(name, error);
  if (!screen) throw StageError("cannot create screen file " + name + ": " + error);
  if (!screen->write(bytes, error)) throw StageError("cannot write screen file " + name + ": " + error);
  if (!screen->commit(error)) throw StageError("cannot save screen file " + name + ": " + error);
}

void write_ansi_screen(Files& files, const Text& ansi_file, const ScreenText& title, const ScreenText& line,
                       const Text& title_sgr, const Text& line_sgr) {
  write_screen_file(files, ansi_file, ansi_screen_lines(title, line, title_sgr, line_sgr));
}

void write_mono_screen(Files& files, const Text& mono_file, const Text& mono_first_line, const ScreenText& title,
                       const ScreenText& line) {
  write_screen_file(files, mono_file, mono_screen_lines(mono_first_line, title, line));
}

}  // namespace linepik
