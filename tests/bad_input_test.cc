// Every kind of bad input a user or a broken disk can hand the program, run
// end to end: the console says the right thing, the files hold what they
// must, nothing else is touched, the exit status tells a failure from a
// run that succeeded, and the run never hangs.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "support/bad_inputs.h"
#include "support/program.h"

namespace linepik::testing {
namespace {

using namespace std::string_literals;

// A directory's entries, not following links: the bytes of each file, and
// its modification time, which a file left alone keeps.
struct Entry {
  std::string bytes;  // a file's bytes, "<dir>", "<fifo>", or "-> target" for a link
  fs::file_time_type time{};
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << ::testing::PrintToString(entry.bytes) << " at " << entry.time.time_since_epoch().count();
}

Snapshot snapshot(const fs::path& root) {
  Snapshot entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = item.path().lexically_relative(root).string();
    if (item.is_symlink()) {
      entries[name] = {"-> " + fs::read_symlink(item.path()).string(), {}};
    } else if (item.is_directory()) {
      entries[name] = {"<dir>", {}};
    } else if (item.is_fifo()) {
      entries[name] = {"<fifo>", {}};  // opening it to read would wait for a writer
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      entries[name] = {std::string(std::istreambuf_iterator<char>(in), {}), fs::last_write_time(item.path())};
    }
  }
  return entries;
}

// Bytes from a fixed linear congruential generator: the same on every run.
std::string random_bytes(std::uint32_t seed, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>((seed >> 16) & 0xff);
  }
  return bytes;
}

std::string numbered_lines(int count) {
  std::string lines;
  char line[24];  // room for any int, so the compiler sees nothing cut
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "Line %05d\r\n", i);
    lines += line;
  }
  return lines;
}

// The standard descriptors the program starts with.
enum class Standard {
  as_given,               // output and error to pipes the test reads
  output_without_reader,  // output to a pipe whose reading end is closed
  output_and_error_closed,
};

// Runs in the child just before the program starts.
void arrange_standard(Standard standard) {
  if (standard == Standard::output_without_reader) {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(125);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
  } else if (standard == Standard::output_and_error_closed) {
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
  }
}

// How the program is started, where a case needs more than the usual.
struct Start {
  rlim_t size_limit = RLIM_INFINITY;  // the child's file-size limit, in bytes
  Standard standard = Standard::as_given;
};

// A case that only a start of its own shows.
struct StartedBadInput {
  BadInput input;
  Start start;
};

long count_of(const std::string& text, const std::string& part) {
  long count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void check_output(const BadInput& c, const ProgramRun& run) {
  EXPECT_EQ(plain_banner + c.console, run.out);
  // A failure says its cause in one line; a run that succeeds says at most
  // warnings.
  const std::string err_lines = "\n" + run.err;
  if (c.console.ends_with(done_line + "\n")) {
    EXPECT_EQ(std::count(err_lines.begin(), err_lines.end(), '\n') - 1, count_of(err_lines, "\nlinepik: warning: "))
        << run.err;
  } else {
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_TRUE(run.err.starts_with("linepik: ") && count_of(err_lines, "\nlinepik: warning: ") == 0) << run.err;
  }
  if (c.said.empty()) {
    EXPECT_EQ("", run.err);
  } else {
    EXPECT_TRUE(run.err.starts_with(c.said)) << "expected to begin " << c.said << "\n" << run.err;
  }
}

void check(const BadInput& c, const Start& start = {}) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  lay_down_usual_files(dir.path);
  c.arrange(dir.path);
  const auto year_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const auto& item : fs::recursive_directory_iterator(dir.path)) {
    if (!item.is_symlink() && item.is_regular_file()) fs::last_write_time(item.path(), year_ago);
  }
  Snapshot expected = snapshot(dir.path);
  for (const auto& [name, bytes] : c.changed) expected[name].bytes = bytes;

  const rlim_t limit = start.size_limit;
  const Standard standard = start.standard;
  const ProgramRun run = run_linepik(dir.path, [limit, standard] {
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    arrange_standard(standard);
  });

  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.status, run.status);
  if (start.standard != Standard::as_given) {
    EXPECT_EQ("", run.out + run.err);
  } else {
    check_output(c, run);
  }
  Snapshot after = snapshot(dir.path);
  for (const auto& [name, bytes] : c.changed) {
    if (!after.count(name)) continue;
    EXPECT_GT(after[name].time, year_ago) << name;  // written by this run
    after[name].time = expected[name].time;
  }
  EXPECT_EQ(expected, after);
}

TEST(BadInput, OfEveryPlatform) {
  for (const BadInput& c : bad_inputs_of_every_platform()) check(c);
}

TEST(BadInput, Configuration) {
  const std::string forty_thousand(40000, 'x');
  const BadInput cases[] = {
      {"empty", [](const fs::path& d) { write_config(d, ""); }, config_failure, 1, "linepik: LINEPIK.CFG holds no value\n",
       {}},
      {"only spaces", [](const fs::path& d) { write_config(d, std::string(100, ' ')); }, config_failure, 1,
       "linepik: LINEPIK.CFG holds no value\n", {}},
      // A NUL is no space: field 1 is read, empty, and field 2 finds the end.
      {"only NULs", [](const fs::path& d) { write_config(d, std::string(100, '\0')); }, data_failure, 1,
       "linepik: LINEPIK.CFG ends after 1 of its 8 values\n", {}},
      {"Ctrl-Z first", [](const fs::path& d) { write_config(d, "\x1a" + usual_config); }, config_failure, 1,
       "linepik: LINEPIK.CFG holds no value\n", {}},
      {"one field", [](const fs::path& d) { write_config(d, "Hello\r\n"); }, data_failure, 1,
       "linepik: LINEPIK.CFG ends after 1 of its 8 values\n", {}},
      {"seven fields",
       [](const fs::path& d) { write_config(d, crlf_lines({"Hello", "lines.dat", "screen.ans", "screen.txt", "Mono", "World",
                                                    "b.white"})); },
       data_failure, 1, "linepik: LINEPIK.CFG ends after 7 of its 8 values\n", {}},
      {"field 1 of 40,000 bytes",
       [&](const fs::path& d) { write_config(d, forty_thousand + usual_config.substr(5)); }, config_failure, 1,
       "linepik: LINEPIK.CFG value 1 (title left) is longer than 32767 bytes\n", {}},
      {"field 5 of 40,000 bytes, quoted",
       [&](const fs::path& d) {
         write_config(d, crlf_lines({"Hello", "lines.dat", "screen.ans", "screen.txt", "\"" + forty_thousand + "\"",
                               "World", "b.white", "cyan"}));
       },
       data_failure, 1, "linepik: LINEPIK.CFG value 5 (MONO first line) is longer than 32767 bytes\n", {}},
      // The first Ctrl-Z is byte 54, and no CR, comma or quote comes before
      // it (checked below): one field, then the end.
      {"random bytes, one field",
       [](const fs::path& d) { write_config(d, random_bytes(1, 4096)); }, data_failure, 1,
       "linepik: LINEPIK.CFG ends after 1 of its 8 values\n", {}},
      // Six CRs and four commas before the first Ctrl-Z (byte 743) give eight
      // fields, both screens named; random bytes name no colour.
      {"random bytes, eight fields",
       [](const fs::path& d) { write_config(d, random_bytes(20261222, 4096)); }, colour_failure, 1,
       "linepik: LINEPIK.CFG value 7 (title colour) on line 4: \"\\xa4", {}},
  };
  const std::string one_field = random_bytes(1, 4096);
  ASSERT_EQ(54u, one_field.find('\x1a'));
  ASSERT_EQ(std::string::npos, one_field.substr(0, 54).find_first_of("\r,\""));
  ASSERT_EQ(743u, random_bytes(20261222, 4096).find('\x1a'));
  for (const auto& c : cases) check(c);
}

TEST(BadInput, DataFile) {
  const BadInput cases[] = {
      {"empty", [](const fs::path& d) { put(d / "lines.dat", ""); }, data_failure, 1, "linepik: lines.dat holds no line\n",
       {}},
      {"the chosen line only spaces", [](const fs::path& d) { put(d / "lines.dat", "      \r\n"); }, data_failure, 1,
       "linepik: line 1 of lines.dat, the one drawn, is empty or only spaces\n", {}},
      {"a name of 300 bytes",
       [](const fs::path& d) { write_config(d, config(std::string(300, 'n'), "screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot open data file " + std::string(300, 'n') + ": File name too long\n", {}},
      {"an empty name", [](const fs::path& d) { write_config(d, config("", "screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot open data file : No such file or directory\n", {}},
      // A device is refused at once: /dev/zero would be read for ever.
      {"/dev/zero", [](const fs::path& d) { write_config(d, config("/dev/zero", "screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot open data file /dev/zero: not a regular file\n", {}},
  };
  for (const auto& c : cases) check(c);
}

TEST(BadInput, ScreenFiles) {
  const std::string ansi = ansi_screen(usual_line);
  const std::string mono = mono_screen(usual_line);
  const std::string long_first(60, 'M');
  ASSERT_GT(mono_screen(usual_line, long_first).size(), ansi.size());
  const BadInput cases[] = {
      {"ANSI screen on /dev/full",
       [](const fs::path& d) { write_config(d, config("lines.dat", "/dev/full", "screen.txt")); }, data_failure, 1,
       "linepik: cannot write ANSI screen file /dev/full: No space left on device\n", {}},
      {"MONO screen on /dev/full",
       [](const fs::path& d) { write_config(d, config("lines.dat", "screen.ans", "/dev/full")); },
       ansi_finished + data_failure, 1, "linepik: cannot write MONO screen file /dev/full: No space left on device\n",
       {{"screen.ans", ansi}}},
      {"ANSI screen a link to /dev/full",
       [](const fs::path& d) {
         fs::create_symlink("/dev/full", d / "full.ans");
         write_config(d, config("lines.dat", "full.ans", "screen.txt"));
       },
       data_failure, 1, "linepik: cannot write ANSI screen file full.ans: No space left on device\n", {}},
      // Written in place, so both names show the new screen.
      {"a screen of two hard links is written through both",
       [](const fs::path& d) { fs::create_hard_link(d / "screen.ans", d / "other.ans"); }, both_finished, 0, "",
       {{"screen.ans", ansi}, {"other.ans", ansi}, {"screen.txt", mono}}},
      {"a link of the running user is followed, the link kept",
       [](const fs::path& d) {
         put(d / "target.ans", "old target\r\n");
         fs::create_symlink("target.ans", d / "link.ans");
         write_config(d, config("lines.dat", "link.ans", "screen.txt"));
       },
       both_finished, 0, "", {{"target.ans", ansi}, {"screen.txt", mono}}},
      {"a link to a missing file creates it",
       [](const fs::path& d) {
         fs::create_symlink("made.ans", d / "link.ans");
         write_config(d, config("lines.dat", "link.ans", "screen.txt"));
       },
       both_finished, 0, "", {{"made.ans", ansi}, {"screen.txt", mono}}},
      {"a link to a link to /dev/null",
       [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "null");
         fs::create_symlink("null", d / "link.ans");
         write_config(d, config("lines.dat", "link.ans", "screen.txt"));
       },
       both_finished, 0, "", {{"screen.txt", mono}}},
      {"a link loop",
       [](const fs::path& d) {
         fs::create_symlink("loop.ans", d / "loop.ans");
         write_config(d, config("lines.dat", "loop.ans", "screen.txt"));
       },
       data_failure, 1, "linepik: cannot create ANSI screen file loop.ans: Too many levels of symbolic links\n", {}},
      {"ANSI screen a FIFO with no reader",
       [](const fs::path& d) {
         ASSERT_EQ(0, ::mkfifo((d / "fifo.ans").c_str(), 0600));
         write_config(d, config("lines.dat", "fifo.ans", "screen.txt"));
       },
       data_failure, 1, "linepik: cannot create ANSI screen file fifo.ans: no program is reading the FIFO\n", {}},
      {"ANSI screen on /dev/null",
       [](const fs::path& d) { write_config(d, config("lines.dat", "/dev/null", "screen.txt")); }, both_finished, 0, "",
       {{"screen.txt", mono}}},
  };
  for (const auto& c : cases) check(c);
  const StartedBadInput started[] = {
      // The failed write is one like any other: SIGXFSZ does not end the
      // run, the old screen stays as it was and no temporary file is left.
      {{"ANSI screen stopped by the file-size limit", [](const fs::path&) {}, data_failure, 1,
        "linepik: cannot write ANSI screen file screen.ans: File too large\n", {}},
       {100}},
      // A long first line makes the MONO screen the longer one.
      {{"MONO screen stopped by the file-size limit",
        [&](const fs::path& d) {
          write_config(d, crlf_lines({"Hello", "lines.dat", "screen.ans", "screen.txt", long_first, "World",
                                      "b.white", "cyan"}));
        },
        ansi_finished + data_failure, 1, "linepik: cannot write MONO screen file screen.txt: File too large\n",
        {{"screen.ans", ansi}}},
       {ansi.size()}},
      {{"a new screen stopped by the file-size limit leaves no file",
        [](const fs::path& d) { fs::remove(d / "screen.ans"); }, data_failure, 1,
        "linepik: cannot write ANSI screen file screen.ans: File too large\n", {}},
       {100}},
      // A closed log pipe is a failed console write, not the end of the run.
      {{"standard output a pipe nobody reads", [](const fs::path&) {}, both_finished, 0, "",
        {{"screen.ans", ansi}, {"screen.txt", mono}}},
       {RLIM_INFINITY, Standard::output_without_reader}},
      // Started with output and error closed, the program puts /dev/null
      // there: /dev/stdout, the console's own name, is written in place and
      // no file of the run takes the console's number.
      {{"standard output and error closed",
        [](const fs::path& d) { write_config(d, config("lines.dat", "/dev/stdout", "screen.txt")); }, both_finished, 0,
        "", {{"screen.txt", mono}}},
       {RLIM_INFINITY, Standard::output_and_error_closed}},
  };
  for (const auto& c : started) check(c.input, c.start);
}

// Names from LINEPIK.CFG are data: whatever bytes they hold, the cause is
// one line on standard error, every byte printable, none of them able to
// retitle or clear a terminal or to forge a second log line.
TEST(BadInput, NamesWithControlBytesGiveOnePrintableCause) {
  const std::string hostile = "x\x1b]0;owned\x07\x1b[2J\rlinepik: forged\nline\x7f\xff";
  const std::string escaped = "x\\x1b]0;owned\\x07\\x1b[2J\\rlinepik: forged\\nline\\x7f\\xff";
  struct Case {
    const char* what;
    std::string configuration;
    std::string console;
    std::string cause;  // how the cause begins
  } const cases[] = {
      // A CR would end the value in LINEPIK.CFG, so the quotes keep it.
      {"a data file name", config("\"" + hostile + "\"", "screen.ans", "screen.txt"), data_failure,
       "linepik: cannot open data file " + escaped + ": "},
      {"an ANSI screen name", config("lines.dat", "\"" + hostile + "/s.ans\"", "screen.txt"), data_failure,
       "linepik: cannot create ANSI screen file " + escaped + "/s.ans: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("LINEPIK.CFG", c.configuration);
    dir.write("lines.dat", "A line\r\n");
    const ProgramRun run = run_linepik(dir.path);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(plain_banner + c.console, run.out);
    ASSERT_TRUE(run.err.ends_with('\n'));
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n'));
    EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end() - 1, [](char b) { return b >= 0x20 && b < 0x7f; }))
        << run.err;
    EXPECT_TRUE(run.err.starts_with(c.cause)) << run.err;
  }
}

// Only lines 1 to 1,000 can be chosen; the count stops at 32,767 and the
// run goes on.
TEST(BadInput, FortyThousandLines) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", numbered_lines(40000));
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);

  const std::string mono = dir.read("screen.txt");
  const std::size_t at = mono.find("Line ");
  ASSERT_NE(std::string::npos, at);
  const int number = std::stoi(mono.substr(at + 5, 5));
  EXPECT_GE(number, 1);
  EXPECT_LE(number, 1000);
  char line[16];
  std::snprintf(line, sizeof line, "Line %05d", number);
  const std::string centred = std::string(34, ' ') + line;  // 10 bytes: indent 34
  EXPECT_EQ(mono_screen(centred), mono);
  EXPECT_EQ(ansi_screen(centred), dir.read("screen.ans"));
}

}  // namespace
}  // namespace linepik::testing
