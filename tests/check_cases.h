/*
 * Builds a table of small fixture directories for the checker, each with its arguments, expected
 * standard error, a part of standard output and exit status, and compares a finished run with one
 * row. Nothing here starts the program: a test lays out a row's directories and files, runs the
 * checker there, checks the exit status itself and passes the two output streams to
 * expect_reported. That function cuts standard error into lines and holds each one to the row's
 * line at the same position, so number and order both count. The expected texts are built by the
 * same helpers throughout, so a change of the program's wording is followed in the helper where
 * one exists and in the rows otherwise.
 */
#pragma once

// The fixtures linepik-check is run on, with what it must report and its
// exit status: one table for every platform's whole-program test.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/expected_output.h"

namespace linepik::testing {

// Rows fill this aggregate by position, so the order of the fields is part of the table: a field
// put in the middle shifts the meaning of every value after it in each row. A new field belongs at
// the end with a default, as out_lacks has, so that the present rows stay as they are.
struct CheckCase {
  // Tests put this text in the failure trace, where it is the one thing that tells which row
  // failed, so it should differ from row to row.
  const char* what;
  // A name may lead into a subdirectory, as "sub/LINES.DAT" does. Being a map, it holds a name
  // once and is walked in name order, not in the order written in the row. The bytes go in as
  // given, so line ends, byte-order marks and control bytes have to be spelled out.
  std::map<std::string, std::string> files;  // name in the fixture directory -> bytes
  // Needed for files that lie below the fixture directory, and for a directory that is itself the
  // point of the row, such as "sub" named as the ANSI screen.
  std::vector<std::string> directories;      // made before the files
  // Passed on as they stand, so a relative DIR such as "sub" is found from the fixture directory,
  // and the messages then carry it as a prefix: "sub/LINES.DAT: error: ...". An empty list checks
  // the fixture directory itself.
  std::vector<std::string> arguments;        // the program starts in the fixture directory
  // Standard error line by line; "{reason}" matches any system's wording.
  std::vector<std::string> err;
  // Looked for anywhere in the output, so a row can pin the telling part of a long text, as the
  // JSON rows do with a few keys. Empty is the strict case, not the lax one: a single byte on
  // standard output then fails the row.
  std::string out_holds;  // a part of standard output; empty for none at all
  // The rows use three values: 0 when the check found no error, even with warnings; 1 when it
  // found at least one; 2 when it could not run, for a bad option, a bad time or a DIR that is
  // missing or a file.
  int status;
  // Covers what out_holds cannot: a part that is present says nothing about the rest of the
  // output. The row on a line's own sequences sets it to the raw ESC byte, so that the visible
  // sign for ESC must be there and the byte itself nowhere.
  std::string out_lacks = {};  // what standard output must not hold, when not empty
};

// Neither the number of values nor their form is checked, and rows depend on that: some pass four,
// five or seven values, one leaves a quote open, and one has a bare comma in value 5 that must
// reach the program unquoted.
inline std::string cfg(const std::vector<std::string>& values) { return crlf_lines(values); }

// Eight good values in the order the messages number them: title start, data file, ANSI screen,
// MONO screen, MONO first line, title end, title colour, line colour. A row that uses it must also
// supply LINES.DAT, unless the missing data file is what it tests.
inline std::string usual_cfg() {
  return cfg({"Thought", "LINES.DAT", "SCREEN.ANS", "SCREEN.TXT", "Screen of the night", "For Tonight", "b.cyan",
              "white"});
}

inline std::string numbered(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  return lines;
}

// The advice to convert a file, the same on every platform: the checker's
// own --fix, in the directory checked.
inline std::string to_crlf(const std::string&) { return "linepik-check --fix"; }
// The advice for UTF-8 text is the same option as for line ends, and the file name passed in does
// not change it. Rows still name the file they mean, and keep the two reasons apart by calling the
// helper that fits.
inline std::string from_utf8(const std::string&) { return "linepik-check --fix"; }

// The same text as summary(0, 0) gives, kept as a constant for the rows and tests that expect a
// clean check. It holds no line end: a test that compares standard error whole has to add the LF
// itself.
inline const std::string summary_clean = "linepik-check: no error, no warning: a run succeeds";
// The counts are of findings reported, not of lines at fault. Twelve blank lines make summary(11,
// 0): ten are listed singly and the last two share one error. Rows that stop at a usage message,
// and the JSON rows, expect no summary line at all.
inline std::string summary(int errors, int warnings) {
  // Serves errors and warnings alike, so the two halves of the line cannot drift apart in wording.
  const auto counted = [](int n, const std::string& what) {
    // Zero is written as "no" and keeps the singular, so the plural needs n > 1 and not n != 1: 0
    // gives "no error", 1 gives "1 error", 2 gives "2 errors". The brackets matter, since ?: binds
    // more loosely than +.
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n > 1 ? "s" : "");
  };
  // Errors are tested before warnings, because one error decides the verdict whatever else was
  // found: summary(1, 1) ends in "a run would fail", summary(0, 1) in "a run succeeds, but see the
  // warnings", and only two zeros give the plain "a run succeeds".
  return "linepik-check: " + counted(errors, "error") + ", " + counted(warnings, "warning") +
         (errors > 0 ? ": a run would fail" : warnings > 0 ? ": a run succeeds, but see the warnings" : ": a run succeeds");
}

// Builds the whole table anew at each call and returns it by value, so a caller may loop over the
// result directly but must not keep a reference to a row after the loop. Rows do not depend on one
// another, since the test gives each its own directory. A row whose outcome depends on the
// platform stands under a preprocessor condition, like the one that names LINEPIK.CFG in another
// case.
inline std::vector<CheckCase> check_cases() {
  const std::string data = numbered(20);
  const std::string utf8_data = [] {
    std::string lines;
    // C3 A9 is one letter in UTF-8 and two bytes here. The space after it also ends the hex
    // escape: a hexadecimal digit there would be read as part of \xA9.
    for (int i = 1; i <= 12; ++i) lines += "Caf\xC3\xA9 " + std::to_string(i) + "\r\n";
    return lines;
  }();
  return {
      {"a good directory", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", data}}, {}, {}, {summary_clean}, "", 0},
      {"DIR given", {{"sub/LINEPIK.CFG", usual_cfg()}, {"sub/LINES.DAT", ""}}, {"sub"}, {"sub"},
       {"sub/LINES.DAT: error: the file holds no line; a run fails on it: give it a line of text at least",
        summary(1, 0)},
       "", 1},
      {"no LINEPIK.CFG", {}, {}, {},
       {"LINEPIK.CFG: error: cannot open LINEPIK.CFG: {reason}; a run shows \"Cannot open LINEPIK.CFG file\": make "
        "LINEPIK.CFG in this directory, eight values a line each",
        summary(1, 0)},
       "", 1},
      {"five values", {{"LINEPIK.CFG", cfg({"Thought", "LINES.DAT", "SCREEN.ANS", "SCREEN.TXT", "first"})},
                       {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:5: error: LINEPIK.CFG ends after 5 of its 8 values; give it eight values, one a line, in the "
        "order of the manual page",
        summary(1, 0)},
       "", 1},
      {"LF line ends in LINEPIK.CFG", {{"LINEPIK.CFG", "a\nLINES.DAT\nS.ANS\n"}, {"LINES.DAT", data}}, {}, {},
       {"LINEPIK.CFG:1: error: LINEPIK.CFG ends after 1 of its 8 values: lines end in LF alone, which ends no line; "
        "convert it with " + to_crlf("LINEPIK.CFG") + "; give it eight values, one a line, in the order of the manual page",
        "LINEPIK.CFG: warning: lines end in LF alone, which ends no line; convert it with " + to_crlf("LINEPIK.CFG"),
        summary(1, 1)},
       "", 1},
      {"a value too long, its quote left open",
       {{"LINEPIK.CFG", cfg({"Thought", "LINES.DAT", "\"S.ANS"}) + std::string(33000, 'x')}, {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:3: error: LINEPIK.CFG value 3 (ANSI screen file) is longer than 32767 bytes; shorten it, or "
        "close its quotes",
        summary(1, 0)},
       "", 1},
      {"a colour name mistyped",
       {{"LINEPIK.CFG", cfg({"Thought", "LINES.DAT", "SCREEN.ANS", "", "x", "y", "b.cyna", "lightblue"})},
        {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:7: error: value 7 (title colour): \"b.cyna\" is no colour name (did you mean \"b.cyan\"?)",
        "LINEPIK.CFG:8: error: value 8 (line colour): \"lightblue\" is no colour name; the names are in the manual "
        "page",
        summary(2, 0)},
       "", 1},
      {"a comma in value 5 moves the later values down",
       {{"LINEPIK.CFG", cfg({"Word", "LINES.DAT", "SCREEN.ANS", "SCREEN.TXT", "Operations, board", "of the hour",
                             "b.white", "cyan"})},
        {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:6: error: value 7 (title colour): \"of the hour\" is no colour name; the comma in value 5 (MONO "
        "first line) on line 5 moved the later values down: quote that value to keep the comma",
        summary(1, 0)},
       "", 1},
      {"no screen file", {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "", "", "", "R", "red", "red"})}, {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:3: error: no screen file is named: value 3 (ANSI screen file) and value 4 (MONO screen file) "
        "are both empty; a run shows \"No File Names Given In CFG\": name an ANSI or a MONO screen file",
        summary(1, 0)},
       "", 1},
      {"four values: the screens are checked",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "gone/S.ANS", ""})}, {"LINES.DAT", data}}, {}, {},
       {"LINEPIK.CFG:4: error: LINEPIK.CFG ends after 4 of its 8 values; give it eight values, one a line, in the "
        "order of the manual page",
        "LINEPIK.CFG:3: error: value 3 (ANSI screen file) gone/S.ANS cannot be written: {reason}; a run fails there: "
        "make its directory, or let this user write it",
        summary(2, 0)},
       "", 1},
      {"four values, no screen named",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "", ""})}, {"LINES.DAT", data}}, {}, {},
       {"LINEPIK.CFG:4: error: LINEPIK.CFG ends after 4 of its 8 values; give it eight values, one a line, in the "
        "order of the manual page",
        "LINEPIK.CFG:3: error: no screen file is named: value 3 (ANSI screen file) and value 4 (MONO screen file) "
        "are both empty; a run shows \"No File Names Given In CFG\": name an ANSI or a MONO screen file",
        summary(2, 0)},
       "", 1},
      {"seven values: the colours, one of them missing, are not checked",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "S.ANS", "", "", "R", "red"})}, {"LINES.DAT", data}}, {}, {},
       {"LINEPIK.CFG:7: error: LINEPIK.CFG ends after 7 of its 8 values; give it eight values, one a line, in the "
        "order of the manual page",
        summary(1, 0)},
       "", 1},
      {"no data file", {{"LINEPIK.CFG", usual_cfg()}}, {}, {},
       {"LINEPIK.CFG:2: error: cannot open data file LINES.DAT: {reason}; a run shows \"Cannot open .DAT file\": "
        "name the data file in value 2 (data file)",
        summary(1, 0)},
       "", 1},
      {"a data line too long",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "one\r\n" + std::string(32767, 'x') + "\r\nthree\r\n"}}, {}, {},
       {"LINES.DAT:2: error: line 2 is longer than 32766 bytes; a run fails on it: break it up", summary(1, 0)}, "", 1},
      {"a screen's directory missing",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "gone/S.ANS", "S.TXT", "", "R", "red", "red"})}, {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) gone/S.ANS cannot be written: {reason}; a run fails there: "
        "make its directory, or let this user write it",
        summary(1, 0)},
       "", 1},
      {"a screen named as the data file",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "S.ANS", "LINES.DAT", "", "R", "red", "red"})}, {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:4: error: value 4 (MONO screen file) LINES.DAT leads to the same file as value 2 (data file) "
        "LINES.DAT: a screen written there would replace it, and every later run would fail; name another file for "
        "the screen; a run refuses it and fails there",
        summary(1, 0)},
       "", 1},
#ifdef _WIN32
      {"a screen named as LINEPIK.CFG in another case",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "linepik.cfg", "", "", "R", "red", "red"})}, {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) linepik.cfg leads to LINEPIK.CFG, which holds the values: a "
        "screen written there would replace it, and every later run would fail; name another file for the screen; a "
        "run refuses it and fails there",
        summary(1, 0)},
       "", 1},
#endif
      {"a directory named as a screen",
       {{"LINEPIK.CFG", cfg({"T", "LINES.DAT", "sub", "", "", "R", "red", "red"})}, {"LINES.DAT", data}}, {"sub"}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) sub is a directory; name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"every error at once, in a run's order",
       {{"LINEPIK.CFG", cfg({"  ", "MISSING.DAT", "gone/S.ANS", "", "", "", "bleu", "red"})}}, {}, {},
       {"LINEPIK.CFG:7: error: value 7 (title colour): \"bleu\" is no colour name (did you mean \"blue\"?)",
        ("LINEPIK.CFG:2: error: cannot open data file MISSING.DAT: {reason}; a run shows \"Cannot open .DAT file\": "
         "name the data file in value 2 (data file)"),
        ("LINEPIK.CFG:1: error: the title (values 1 and 6) is empty or only spaces; a run fails after the draw: give "
         "the title a text"),
        ("LINEPIK.CFG:3: error: value 3 (ANSI screen file) gone/S.ANS cannot be written: {reason}; a run fails there: "
         "make its directory, or let this user write it"),
        summary(4, 0)},
       "", 1},
      {"LF line ends in the data file", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "one\ntwo\nthree\n"}}, {}, {},
       {"LINES.DAT: warning: the file is one line: its lines end in LF alone, which ends no line; convert it with " +
            to_crlf("LINES.DAT"),
        summary(0, 1)},
       "", 0},
      {"UTF-8 lines, listed up to ten",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", utf8_data}}, {}, {},
       {"LINES.DAT:1: warning: line 1 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:2: warning: line 2 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:3: warning: line 3 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:4: warning: line 4 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:5: warning: line 5 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:6: warning: line 6 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:7: warning: line 7 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:8: warning: line 8 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:9: warning: line 9 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:10: warning: line 10 is UTF-8, not code page 437: convert the file with " + from_utf8("LINES.DAT"),
        "LINES.DAT:12: warning: 2 more lines up to this one are UTF-8, not listed one by one", summary(0, 11)},
       "", 0},
      {"byte-order marks, a control byte, blank and long lines",
       {{"LINEPIK.CFG", "\xEF\xBB\xBF" + usual_cfg()},
        {"LINES.DAT", "\xEF\xBB\xBFone\r\n   \r\nred \x1b[31mtext\r\n" + std::string(79, 'w') + "\r\n\r\nsix\r\n"}},
       {}, {},
       {"LINES.DAT:1: warning: line 1 begins with a UTF-8 byte-order mark: save the file without one",
        ("LINES.DAT:2: error: line 2 is empty or only spaces: runs started in 16.6 % of the day draw it and fail; give "
         "it a text or remove it"),
        "LINES.DAT:3: warning: line 3 holds ESC (0x1b), which reaches the ANSI screen raw: remove it",
        "LINES.DAT:4: warning: line 4 is 79 bytes long, more than 78: it is not centred and the display wraps it",
        ("LINES.DAT:5: error: line 5 is empty or only spaces: runs started in 17.1 % of the day draw it and fail; give "
         "it a text or remove it"),
        ("LINEPIK.CFG:1: warning: the title (values 1 and 6) begins with a UTF-8 byte-order mark: save the file "
         "without one"),
        summary(2, 4)},
       "", 1},
      {"a blank line among seven", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", crlf_lines({"one", "two", "three", "", "five", "six", "seven"})}},
       {}, {},
       {"LINES.DAT:4: error: line 4 is empty or only spaces: runs started in 14.8 % of the day draw it and fail; give "
        "it a text or remove it",
        summary(1, 0)},
       "", 1},
      {"blank lines, listed up to ten, the rest with their share",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", std::string(12, '\r') + numbered(8)}}, {}, {},
       {"LINES.DAT:1: error: line 1 is empty or only spaces: runs started in 5.2 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:2: error: line 2 is empty or only spaces: runs started in 5.1 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:3: error: line 3 is empty or only spaces: runs started in 5.1 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:4: error: line 4 is empty or only spaces: runs started in 5.1 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:5: error: line 5 is empty or only spaces: runs started in 5.0 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:6: error: line 6 is empty or only spaces: runs started in 5.0 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:7: error: line 7 is empty or only spaces: runs started in 5.0 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:8: error: line 8 is empty or only spaces: runs started in 5.1 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:9: error: line 9 is empty or only spaces: runs started in 4.7 % of the day draw it and fail; give it a text or remove it",
        "LINES.DAT:10: error: line 10 is empty or only spaces: runs started in 4.5 % of the day draw it and fail; give it a text or remove it",
        ("LINES.DAT:12: error: 2 more lines up to this one are empty or only spaces, not listed one by one: runs "
         "started in 9.6 % of the day draw one of them and fail; give them a text or remove them"),
        summary(11, 0)},
       "", 1},
      {"every drawable line blank", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "\r\n  \r\n"}}, {}, {},
       {"LINES.DAT:1: error: every line a run can draw, lines 1 to 2, is empty or only spaces: every run fails; give "
        "them a text",
        summary(1, 0)},
       "", 1},
      {"the only line blank", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "   \r\n"}}, {}, {},
       {"LINES.DAT:1: error: line 1, the only line a run can draw, is empty or only spaces: every run fails; give it "
        "a text",
        summary(1, 0)},
       "", 1},
      {"a blank line 1,000, which no run at a standing clock draws",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(999) + "\r\n"}}, {}, {},
       {"LINES.DAT:1000: error: line 1000 is empty or only spaces: no run started at a hundredth of the day draws it "
        "while its clock stands, but a run whose clock moves on during its draw may, and fails; give it a text or "
        "remove it",
        summary(1, 0)},
       "", 1},
      {"one blank line in 1,000: its share to a tenth of a per cent",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(499) + "\r\n" + numbered(500)}}, {}, {},
       {"LINES.DAT:500: error: line 500 is empty or only spaces: runs started in 0.1 % of the day draw it and fail; "
        "give it a text or remove it",
        summary(1, 0)},
       "", 1},
      {"blank lines after line 1,000 are never drawn",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1000) + "\r\n  \r\nlast\r\n"}}, {}, {},
       {"LINES.DAT:1001: warning: the file holds 1003 lines; lines after line 1000 can never be drawn", summary(0, 1)},
       "", 0},
      {"lines after line 1,000", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1005)}}, {}, {},
       {"LINES.DAT:1001: warning: the file holds 1005 lines; lines after line 1000 can never be drawn", summary(0, 1)},
       "", 0},
      {"a MONO first line quoted over two lines",
       {{"LINEPIK.CFG", cfg({"Thought", "LINES.DAT", "SCREEN.ANS", "SCREEN.TXT", "\"Screen\r\nof the night\"",
                             "For Tonight", "b.cyan", "white"})},
        {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:5: warning: value 5 (MONO first line) holds a CR, which breaks it over two lines of the screen "
        "and moves the lines below down: keep it on one line",
        summary(0, 1)},
       "", 0},
      {"a title over 78 bytes, UTF-8",
       {{"LINEPIK.CFG", cfg({std::string(70, 't'), "LINES.DAT", "S.ANS", "", "", "Caf\xC3\xA9 ok", "red", "red"})},
        {"LINES.DAT", data}},
       {}, {},
       {"LINEPIK.CFG:1: warning: the title (values 1 and 6) is 80 bytes long, more than 78: it is not centred and "
        "the display wraps it",
        "LINEPIK.CFG:1: warning: the title (values 1 and 6) is UTF-8, not code page 437: convert the file with " +
            from_utf8("LINEPIK.CFG"),
        summary(0, 2)},
       "", 0},
      {"a name with control bytes is shown escaped",
       {{"LINEPIK.CFG", cfg({"T", "NO\x1b[2JNE.DAT", "S.ANS", "", "", "R", "red", "red"})}}, {}, {},
       {"LINEPIK.CFG:2: error: cannot open data file NO\\x1b[2JNE.DAT: {reason}; a run shows \"Cannot open .DAT "
        "file\": name the data file in value 2 (data file)",
        summary(1, 0)},
       "", 1},
      {"--at noon draws line 462", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1000)}}, {},
       {"--at", "12:00:00.00"}, {summary_clean}, "12:00:00.00: line 462 of LINES.DAT: Line 462\n", 0},
      {"--at with one line: every run draws it", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "one\r\n"}}, {},
       {"--at", "06:00:00.03"}, {summary_clean},
       "06:00:00.03: line 1 of LINES.DAT: one (the only line a run can draw: every run draws it)\n", 0},
      {"--at with a small file: the draw of the first hundredth that fits",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "one\r\ntwo\r\nthree\r\n"}}, {}, {"--at", "06:00:00.03"},
       {summary_clean},
       "06:00:00.03: line 2 of LINES.DAT: two (no draw fits while the clock stands at 06:00:00.03: the run waits for "
       "it to move on, and the draw at 06:00:00.07 fits)\n",
       0},
      {"--at HH:MM", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1000)}}, {}, {"--at", "12:00"},
       {summary_clean}, "12:00:00.00: line 462 of LINES.DAT: Line 462\n", 0},
      {"--spread with one line: every run draws it", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "one\r\n"}}, {},
       {"--spread", "06:00", "06:00:00.99"}, {summary_clean},
       "06:00:00.00 to 06:00:00.99: 100 starts draw 1 distinct line of the 1 that can be drawn: every run draws line "
       "1; 86 of them wait for the clock to move on before a draw fits\n(no draw its own hundredth allows is a line "
       "of the file, so the run draws at the next hundredth, a moment later)\n",
       0},
      {"--spread over one start", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1000)}}, {},
       {"--spread", "12:00:00", "12:00:00.00"}, {summary_clean},
       "12:00:00.00 to 12:00:00.00: 1 start draws 1 distinct line of the 1000 that can be drawn\n", 0},
      {"--spread over 30 starts", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", numbered(1000)}}, {},
       {"--spread", "06:00:00.00", "06:00:00.29"}, {summary_clean},
       "06:00:00.00 to 06:00:00.29: 30 starts draw 19 distinct lines of the 1000 that can be drawn\n", 0},
      {"--show: both screens, no colour to a pipe", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "Only line\r\n"}},
       {}, {"--show"}, {summary_clean},
       "\nANSI screen SCREEN.ANS:\n\n\n\n\n\n\n\n\n\n\n                             Thought  For Tonight\n\n"
       "                                  Only line\n",
       0},
      {"--show: a line's own sequences are shown, never sent",
       {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", "red \x1b[8mhidden\x07\r\n"}}, {}, {"--show"},
       {"LINES.DAT:1: warning: line 1 holds ESC (0x1b), which reaches the ANSI screen raw: remove it", summary(0, 1)},
       "\nMONO screen SCREEN.TXT:\nScreen of the night\n\n\n\n\n\n\n\n\n\n                             Thought  For "
       "Tonight\n\n                                red \u241b[8mhidden\u2407\n",
       0, "\x1b"},
      {"--show: an error shows nothing, and says why", {{"LINEPIK.CFG", usual_cfg()}}, {}, {"--show"},
       {"LINEPIK.CFG:2: error: cannot open data file LINES.DAT: {reason}; a run shows \"Cannot open .DAT file\": "
        "name the data file in value 2 (data file)",
        "linepik-check: --show prints nothing: a preview follows only a check without errors, and a run here would "
        "fail",
        summary(1, 0)},
       "", 1},
      {"--at and --spread after an error", {{"LINEPIK.CFG", usual_cfg()}}, {},
       {"--at", "06:00", "--spread", "06:00", "06:01"},
       {"LINEPIK.CFG:2: error: cannot open data file LINES.DAT: {reason}; a run shows \"Cannot open .DAT file\": "
        "name the data file in value 2 (data file)",
        "linepik-check: --at and --spread print nothing: a preview follows only a check without errors, and a run "
        "here would fail",
        summary(1, 0)},
       "", 1},
      {"an unknown option", {}, {}, {"--fast"},
       {"linepik-check: unknown option \"--fast\"",
        "usage: linepik-check [--show] [--at HH:MM:SS.hh] [--spread FROM TO] [DIR]",
        "       linepik-check --fix [--dry-run] [--translit] [--from=cp1252] [DIR]",
        "       linepik-check --format=json [DIR]",
        "       linepik-check [--format=json] --schedule FILE"},
       "", 2},
      {"a bad time", {}, {}, {"--at", "25:00:00.00"},
       {"linepik-check: --at: \"25:00:00.00\" is no time of day of the form HH:MM, HH:MM:SS or HH:MM:SS.hh",
        "usage: linepik-check [--show] [--at HH:MM:SS.hh] [--spread FROM TO] [DIR]",
        "       linepik-check --fix [--dry-run] [--translit] [--from=cp1252] [DIR]",
        "       linepik-check --format=json [DIR]",
        "       linepik-check [--format=json] --schedule FILE"},
       "", 2},
      {"DIR is a file", {{"afile", "x"}}, {}, {"afile"}, {"linepik-check: afile: {reason}"}, "", 2},
      {"DIR missing", {}, {}, {"gone"}, {"linepik-check: gone: {reason}"}, "", 2},
      {"--help", {}, {}, {"--help"}, {}, "usage: linepik-check [--show]", 0},
      {"--version", {}, {}, {"--version"}, {}, "linepik-check 2.0\n", 0},
      {"--format=json on a clean directory", {{"LINEPIK.CFG", usual_cfg()}, {"LINES.DAT", data}}, {},
       {"--format=json"}, {}, "\"findings\": [],\n  \"summary\": {\n    \"checked\": true,\n    \"errors\": 0,", 0},
      {"--format=json with an error", {{"LINEPIK.CFG", usual_cfg()}}, {}, {"--format=json"}, {},
       "\"kind\": \"data_unreadable\"", 1},
      // A CI that reads standard output gets a document on every exit.
      {"--format=json, DIR missing", {}, {}, {"--format=json", "gone"}, {"linepik-check: gone: {reason}"},
       "\"checked\": false,\n    \"errors\": null,\n    \"run_succeeds\": null,\n    \"text\": \"linepik-check: gone: ", 2},
      {"--format=json with an unknown option", {}, {}, {"--format=json", "--fast"},
       {"linepik-check: unknown option \"--fast\"",
        "usage: linepik-check [--show] [--at HH:MM:SS.hh] [--spread FROM TO] [DIR]",
        "       linepik-check --fix [--dry-run] [--translit] [--from=cp1252] [DIR]",
        "       linepik-check --format=json [DIR]", "       linepik-check [--format=json] --schedule FILE"},
       "\"text\": \"linepik-check: unknown option \\\"--fast\\\": the check could not run\"", 2},
  };
}

// Whether `text` matches `pattern`, where "{reason}" matches any text.
inline bool matches(const std::string& pattern, const std::string& text) {
  // Everything else in a pattern is literal, so brackets, dots and percent signs in the messages
  // need no escaping.
  const std::string hole = "{reason}";
  // The first hole splits the pattern: the part before it is compared here, and the part after it,
  // with further holes if there are any, is left to the recursive call.
  const std::size_t at = pattern.find(hole);
  // This ends the recursion and ties the match to the end of the text. With no hole left the two
  // must be equal, so extra words after an expected line fail it.
  if (at == std::string::npos) return pattern == text;
  // A text shorter than the part before the hole is no special case: compare takes what there is
  // and finds it unequal. Past this line the text is at least `at` bytes long.
  if (text.compare(0, at, pattern, 0, at) != 0) return false;
  // Empty when the pattern ends in the hole, as in "linepik-check: gone: {reason}"; the hole then
  // has to run to the end of the text.
  const std::string rest = pattern.substr(at + hole.size());
  // Starting at at + 1 makes the hole take at least one character, so a message whose reason is
  // left blank does not match. The bound includes text.size(), where substr gives an empty string:
  // "a{reason}" matches "ab" only through that last step, with from = 2.
  for (std::size_t from = at + 1; from <= text.size(); ++from) {
    // Tries the shortest filling first and goes on when the rest does not fit, since a reason may
    // itself hold the text that follows the hole. For "x: {reason}; y" and "x: a; b; y", from = 4
    // leaves "; b; y", which fails, and from = 7 leaves "; y", which matches.
    if (matches(rest, text.substr(from))) return true;
  }
  // Reached when no filling lets the rest match, and also when the text ends where the hole
  // begins.
  return false;
}

// Splits at LF; the last line's LF is required.
inline std::vector<std::string> lines_of(const std::string& text) {
  // Stays empty for an empty text, which is what a row with no expected standard error compares
  // equal to.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // `end` is set in the condition before anything reads it, and start moves past the LF each time.
  // An empty line is kept as an empty string, so a stray blank line in the report changes the
  // count. A CR before the LF stays in the line.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // After a final LF, start equals the size and nothing is added. Otherwise the remainder is kept
  // with a mark, so "a\nb" gives "a" and "b<no line end>", which the expected line "b" does not
  // equal.
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

// What a run of the checker on `c`'s fixture wrote, held to the table.
inline void expect_reported(const CheckCase& c, const std::string& out, const std::string& err) {
  // The status in the row is not looked at here; the caller compares it, since only the two
  // streams are passed in.
  const std::vector<std::string> lines = lines_of(err);
  // Has to stop the function rather than go on, because the loop below indexes c.err by the number
  // of lines received. ASSERT_EQ returns from this function only, so standard output is then left
  // unchecked while the caller carries on. The whole of standard error is printed, as a missing or
  // extra line is hard to place without it.
  ASSERT_EQ(c.err.size(), lines.size()) << err;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // EXPECT lets the loop finish, so one run shows each line that differs. The row's line must
    // come first: matches looks for holes in its first argument and takes the second literally.
    EXPECT_TRUE(matches(c.err[k], lines[k])) << "line " << k + 1 << ": " << lines[k];
  }
  // Most of what the checker says goes to standard error, so silence on standard output is itself
  // a thing to check, and a row states it by leaving the field empty.
  if (c.out_holds.empty()) {
    EXPECT_EQ("", out);
  } else {
    // Prints the full output on failure, because the missing part alone does not show what came in
    // its place.
    EXPECT_NE(std::string::npos, out.find(c.out_holds)) << out;
  }
  // The test for empty is needed: find returns 0 for an empty string, so without it each row that
  // leaves out_lacks at its default would fail. It does not depend on out_holds, and a row may set
  // both.
  if (!c.out_lacks.empty()) {
    EXPECT_EQ(std::string::npos, out.find(c.out_lacks)) << out;
  }
}

}  // namespace linepik::testing
