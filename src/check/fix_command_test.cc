/*
 * Runs the whole check program with --fix over files held in memory, then compares what they
 * contain and what went to standard error. FixRun sets up a UTF-16 configuration and a UTF-8 data
 * file; a test alters them, calls run() and reads the contents and err(). The data file's blank
 * line is an error to the check, so a fix that works ends with check_found_error just as a refused
 * one does, and the contents and texts tell them apart. The last test parses options alone and
 * needs no files.
 */
#include "check/fix_command.h"

#include <gtest/gtest.h>

#include "check/check_program.h"
#include "support/expected_output.h"
#include "support/fake_output.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

// No decomposition at all: what --fix writes here comes of the code page's
// table and the converter's own forms alone (utf8proc's and Windows' data
// have tests of their own, tests/support/fix_rules_cases.h).
class NoUnicodeData final : public UnicodeData {
 public:
  std::u32string composed(std::u32string_view text) const override { return std::u32string(text); }
  // A character that decomposes to itself counts as having no decomposition, so a nearest form can
  // come only from the converter's own table: ł has one there, an emoji has not.
  std::u32string decomposed(char32_t code) const override { return std::u32string(1, code); }
  bool is_mark(char32_t) const override { return false; }
};

// The files last from one run() to the next, so a second run meets what the first one left.
struct FixRun {
  FakeFiles files;
  FakeClock clock;
  FakeOutput output;
  NoUnicodeData unicode;

  FixRun() {
    // Saved as UTF-16 with its mark, as Notepad's "Unicode" does.
    std::string config = "\xFF\xFE";
    // Low byte first, as the mark FF FE says: T becomes 54 00. The zero is added as a character of
    // its own, since in a string literal it would end the text.
    for (const char c : crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"})) config += {c, '\0'};
    files.contents["LINEPIK.CFG"] = config;
    // One case of each kind: é has a byte in code page 437, the blank line must survive, and ł has
    // no byte there. The line ends are LF, so all three lines change.
    files.contents["L.DAT"] = "Caf\xc3\xa9\n\nW\xc5\x82odek\n";
  }
  int run(const std::vector<std::string>& words) {
    // Emptied first, so that err() holds the latest run alone.
    output = {};
    const auto enter = [](const std::string&, std::string&) { return true; };
    return check_program(words, "9",
                         {files, clock, output, false, enter, posix_conversion_advice, nullptr, nullptr, &unicode});
  }
  std::string err() const {
    std::string all;
    for (const std::string& write : output.err_writes) all += write;
    return all;
  }
};

// The same eight values as in FixRun, one byte a character: plain ASCII is the same in code page
// 437, so only the mark and the zero bytes go.
const std::string fixed_config = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});

TEST(FixCommand, ConvertsBothFilesKeepsTheOriginalsAndChecks) {
  FixRun fix;
  // Copied before the run, which puts new content under these names.
  const std::string config = fix.files.contents["LINEPIK.CFG"];
  const std::string data = fix.files.contents["L.DAT"];
  EXPECT_EQ(check_found_error, fix.run({"--fix", "--translit"}));
  EXPECT_EQ(fixed_config, fix.files.contents["LINEPIK.CFG"]);
  // The two bytes of é become the single byte 82, ł becomes a plain l, and each LF becomes CR LF.
  EXPECT_EQ("Caf\x82\r\n\r\nWlodek\r\n", fix.files.contents["L.DAT"]);
  EXPECT_EQ(config, fix.files.contents["LINEPIK.CFG.orig"]);
  EXPECT_EQ(data, fix.files.contents["L.DAT.orig"]);
  const std::string err = fix.err();
  // Each text is looked for on its own, so their order in the report is not tested.
  for (const char* said : {
           "LINEPIK.CFG: UTF-16LE with CR LF line ends, converted to code page 437 with CR LF line ends\n",
           "LINEPIK.CFG: written; the original is kept as LINEPIK.CFG.orig\n",
           "L.DAT: UTF-8 with LF line ends, converted to code page 437 with CR LF line ends\n",
           "L.DAT:3: '\xc5\x82' (U+0142) written as \"l\"\n",
           "L.DAT: written; the original is kept as L.DAT.orig\n",
           // The blank line is content: kept, and reported as a plain check does.
           "L.DAT:2: error: line 2 is empty or only spaces",
       }) {
    EXPECT_NE(err.find(said), std::string::npos) << said << "\nin:\n" << err;
  }
  // A second --fix changes nothing, the kept originals there or not.
  const auto before = fix.files.contents;
  EXPECT_EQ(check_found_error, fix.run({"--fix", "--translit"}));
  EXPECT_EQ(before, fix.files.contents);
  EXPECT_NE(fix.err().find("L.DAT: code page 437 with CR LF line ends already: left as it is\n"), std::string::npos);
}

TEST(FixCommand, ACharacterWithoutFormWritesNothingAndNamesEach) {
  FixRun fix;
  fix.files.contents["L.DAT"] = "ok\nW\xc5\x82odek \xf0\x9f\x98\x80\n";
  const auto before = fix.files.contents;
  EXPECT_EQ(check_found_error, fix.run({"--fix"}));
  // LINEPIK.CFG could be converted by itself; comparing all the contents shows that the data
  // file's characters hold it back too.
  EXPECT_EQ(before, fix.files.contents);
  // Compared to the very end of the output, which shows that no check follows a refused fix.
  EXPECT_EQ("L.DAT:2: error: '\xc5\x82' (U+0142) has no form in code page 437: nothing is written; write it "
            "otherwise, or give --translit, which writes it as \"l\"\n"
            "L.DAT:2: error: '\xf0\x9f\x98\x80' (U+1F600) has no form in code page 437: nothing is written; write "
            "it otherwise, or remove it\n"
            "linepik-check: --fix wrote nothing\n",
            fix.err().substr(fix.err().find("L.DAT:2")));
}

TEST(FixCommand, DryRunWritesNothingAndSaysEachLine) {
  FixRun fix;
  const auto before = fix.files.contents;
  EXPECT_EQ(check_found_error, fix.run({"--fix", "--dry-run", "--translit"}));
  EXPECT_EQ(before, fix.files.contents);
  const std::string err = fix.err();
  for (const char* said : {
           "L.DAT: UTF-8 with LF line ends, would be converted to code page 437 with CR LF line ends\n",
           "L.DAT:1: \"Caf\xc3\xa9\" LF becomes \"Caf\xc3\xa9\" CR LF\n",
           "L.DAT:2: \"\" LF becomes \"\" CR LF\n",
           "L.DAT:3: \"W\xc5\x82odek\" LF becomes \"Wlodek\" CR LF\n",
           "L.DAT:3: '\xc5\x82' (U+0142) would be written as \"l\"\n",
           "LINEPIK.CFG:8: \"red\" CR LF becomes \"red\" CR LF\n",
           "linepik-check: --dry-run: nothing written; the check below reads the files as --fix would write them\n",
           // Checked as converted: no UTF-16 warning, the blank line as it will be.
           "L.DAT:2: error: line 2 is empty or only spaces",
       }) {
    EXPECT_NE(err.find(said), std::string::npos) << said << "\nin:\n" << err;
  }
  // The file on the disk is still UTF-16 here, so the missing warning shows that the check read
  // the converted text.
  EXPECT_EQ(err.find("UTF-16 (\"Unicode\")"), std::string::npos) << err;
}

TEST(FixCommand, AKeptOriginalThereAlreadyRefusesTheFix) {
  FixRun fix;
  fix.files.contents["L.DAT.orig"] = "older";
  const auto before = fix.files.contents;
  EXPECT_EQ(check_found_error, fix.run({"--fix", "--translit"}));
  // LINEPIK.CFG has no kept original in its way and still stays as it was: the look for them comes
  // before the first write.
  EXPECT_EQ(before, fix.files.contents);
  EXPECT_NE(fix.err().find("L.DAT: error: L.DAT.orig is there already, and an original kept is never overwritten: "
                           "nothing is written; move it away first\n"),
            std::string::npos)
      << fix.err();
}

// A write that fails (a full disk), a kept name refused, or a rename
// refused: the file stays as it was under its name, and no kept original
// is left behind to refuse the next --fix.
TEST(FixCommand, AFailureLeavesTheOriginal) {
  // Each row pairs the words the report must hold with the setting that brings the failure about.
  // The limit of 3 bytes is below the 16 that the converted L.DAT needs.
  const std::pair<const char*, std::function<void(FakeFiles&)>> failures[] = {
      {"its new content could not be written", [](FakeFiles& files) { files.write_limit["L.DAT"] = 3; }},
      {"its original could not be kept as L.DAT.orig", [](FakeFiles& files) { files.refuse_add_name.insert("L.DAT.orig"); }},
      {"the new file could not be put in its place", [](FakeFiles& files) { files.refuse_commit.insert("L.DAT"); }},
      {"it can only be written in place", [](FakeFiles& files) { files.check_in_place["L.DAT"] = "has 2 names"; }},
  };
  for (const auto& [said, arrange] : failures) {
    SCOPED_TRACE(said);
    // Built anew for each failure, so no converted file or kept original carries over to the next.
    FixRun fix;
    arrange(fix.files);
    const std::string data = fix.files.contents["L.DAT"];
    EXPECT_EQ(check_found_error, fix.run({"--fix", "--translit"}));
    // Only L.DAT is compared, since LINEPIK.CFG is written before it and is converted by the time
    // the failure comes.
    EXPECT_EQ(data, fix.files.contents["L.DAT"]);
    // When the commit is refused the kept name had been made and must be gone again. count() is
    // used because [] would add the name.
    EXPECT_EQ(0u, fix.files.contents.count("L.DAT.orig"));
    EXPECT_NE(fix.err().find(std::string("L.DAT: error: ") + said), std::string::npos) << fix.err();
    EXPECT_NE(fix.err().find(": the file is left as it was\n"), std::string::npos) << fix.err();
  }
}

TEST(FixCommand, OptionsGoWithFix) {
  std::string error;
  for (const char* word : {"--dry-run", "--translit", "--from=cp1252"}) {
    // Fresh for each word, so that no option from the word before can satisfy the rule.
    CheckOptions options;
    EXPECT_FALSE(parse_check_options({word}, options, error));
    EXPECT_EQ(std::string(word) + " goes with --fix", error);
  }
  CheckOptions options;
  EXPECT_FALSE(parse_check_options({"--fix", "--format=json"}, options, error));
  EXPECT_EQ("--format=json gives the report alone, not with --fix", error);
  // Back to the defaults, so that nothing set by the parse before decides this one.
  options = {};
  EXPECT_FALSE(parse_check_options({"--fix", "--schedule", "crontab"}, options, error));
  EXPECT_EQ("--fix converts the files of one folder, not with --schedule", error);
  options = {};
  ASSERT_TRUE(parse_check_options({"--fix", "--dry-run", "--translit", "--from=cp1252", "d"}, options, error)) << error;
  EXPECT_TRUE(options.fix && options.dry_run && options.translit && options.from_cp1252);
}

}  // namespace
}  // namespace linepik
