#include "screens/screen_files.h"

#include <vector>

#include "common/failure.h"

namespace linepik {
namespace {

constexpr int screen_height = 23;
constexpr std::size_t title_row = 11;
constexpr std::size_t line_row = 13;
constexpr std::size_t footer_row = 16;

Text indented(const ScreenText& text) { return Text(static_cast<std::size_t>(text.indent), ' ') + text.text; }

// The three rows of a screen that hold text, as the screen writes them.
struct PictureRows {
  Text title;
  Text line;
  Text footer;
};

// Both screens share the picture: title, chosen line and footer on the same
// rows in the same columns, every other row empty.
std::vector<Text> picture(const PictureRows& rows) {
  std::vector<Text> lines(screen_height);
  lines[title_row - 1] = rows.title;
  lines[line_row - 1] = rows.line;
  lines[footer_row - 1] = rows.footer;
  return lines;
}

// `kind` names the screen in the causes of failures.
void write_screen_file(Files& files, const char* kind, const Text& name, const std::vector<Text>& lines,
                       Warnings& warnings) {
  Text bytes;
  for (const Text& line : lines) bytes += line + "\r\n";
  const std::string file = std::string(kind) + " screen file " + name;
  std::string error;
  const auto screen = files.create_screen(name, error);
  if (!screen) throw StageError("cannot create " + file + ": " + error);
  if (!screen->write(bytes, error)) throw StageError("cannot write " + file + ": " + error);
  if (!screen->commit(error)) throw StageError("cannot save " + file + ": " + error);
  // The new screen is in place: the run says it is finished, and warns.
  const std::string unsynced = screen->unsynced();
  if (!unsynced.empty()) warnings.push_back(file + " is in place, but " + unsynced);
  const std::string note = screen->note();
  if (!note.empty()) warnings.push_back(file + " " + note);
}

// The 23 lines of the ANSI screen, without their line ends.
std::vector<Text> ansi_screen_lines(const ScreenTexts& texts, const ScreenColours& colours) {
  const Text csi = "\x1b[";
  std::vector<Text> lines = picture({.title = csi + colours.title_sgr + indented(texts.title),
                                     .line = csi + colours.line_sgr + indented(texts.line),
                                     .footer = csi + "0;0;37m" + Text(footer_text)});
  lines.front() = csi + "J";   // erase from the cursor down
  lines.back() = csi + "0m";   // reset every attribute
  return lines;
}

// The 23 lines of the MONO screen, without their line ends.
std::vector<Text> mono_screen_lines(const Text& mono_first_line, const ScreenTexts& texts) {
  std::vector<Text> lines =
      picture({.title = indented(texts.title), .line = indented(texts.line), .footer = Text(footer_text)});
  lines.front() = mono_first_line;
  return lines;
}

}  // namespace

void write_ansi_screen(Files& files, const Settings& settings, const ScreenTexts& texts,
                       const ScreenColours& colours, Warnings& warnings) {
  write_screen_file(files, "ANSI", settings.ansi_file, ansi_screen_lines(texts, colours), warnings);
}

void write_mono_screen(Files& files, const Settings& settings, const ScreenTexts& texts, Warnings& warnings) {
  write_screen_file(files, "MONO", settings.mono_file, mono_screen_lines(settings.mono_first_line, texts),
                    warnings);
}

}  // namespace linepik
