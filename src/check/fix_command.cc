/*
 * Converts LINEPIK.CFG and the data file it names in memory, and writes them only once every
 * finding about both is known. Each file is read whole and passed through fix_text; report_file
 * then says what was found and whether it blocks writing, a scan looks for kept originals, and
 * write_fixed replaces the files last. The data file's name comes from the configuration as
 * converted, read through FixedFiles, which lays the new bytes over the real files. A dry run
 * hands that same overlay to the caller. Report gathers the text and writes it when fix_files
 * returns.
 */
#include "check/fix_command.h"

#include <map>
#include <optional>
#include <vector>

#include "check/fix_rules.h"
#include "common/conversion_advice.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/log_text.h"
#include "config/read_settings.h"

namespace linepik {
namespace {

const std::string program_name = "linepik-check";

// The whole file, or none, with `error`, where it cannot be read.
std::optional<std::string> read_whole(Files& files, const Text& name, std::string& error) {
  const auto file = files.open_for_reading(name, error);
  if (!file) return std::nullopt;
  std::string bytes;
  char block[1 << 16];
  for (;;) {
    // The bytes held so far are the next offset, so a short read is no trouble: after 100 bytes
    // the next read starts at 100. Only a count of zero ends the file.
    const auto count = file->read_at(bytes.size(), block, sizeof block, error);
    if (!count) return std::nullopt;
    if (*count == 0) return bytes;
    bytes.append(block, *count);
  }
}

// The files as --fix would leave them: the converted ones from memory,
// every other name from the files beneath.
class FixedFiles final : public Files {
 public:
  explicit FixedFiles(Files& files) : files_(files) {}
  // Filled after construction, with changed files alone; a name missing here is read from beneath.
  // Open MemoryFiles refer to these strings, so an entry must not be replaced or erased while one
  // is in use.
  std::map<Text, std::string> fixed;

  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override {
    const auto found = fixed.find(name);
    if (found == fixed.end()) return files_.open_for_reading(name, error);
    auto file = files_.open_for_reading(name, error);  // as refused, and the same file, as the real one
    if (!file) return nullptr;
    // The real file closes on return; only its identity goes on, so comparisons by identity still
    // see the file beneath.
    return std::make_unique<MemoryFile>(found->second, file->identity());
  }
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override {
    // Writes are not overlaid: a screen created through this object goes to the real files.
    return files_.create_screen(name, error);
  }
  ScreenTarget check_screen(const Text& name, std::string& error) override { return files_.check_screen(name, error); }
  std::optional<FileIdentity> identity_of(const Text& name) override { return files_.identity_of(name); }

 private:
  class MemoryFile final : public InputFile {
   public:
    MemoryFile(const std::string& bytes, std::optional<FileIdentity> identity) : bytes_(bytes), identity_(identity) {}
    std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size, std::string&) override {
      // This gives the end of the file, and keeps the subtraction below from wrapping. With 10
      // bytes held, a read of 4 at offset 8 gives 2, and the next, at 10, gives 0.
      if (offset >= bytes_.size()) return 0;
      const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
      bytes_.copy(into, count, offset);
      return count;
    }
    std::optional<FileStamp> stamp(std::string&) override { return FileStamp{bytes_.size(), 0}; }
    std::optional<FileIdentity> identity() override { return identity_; }

   private:
    const std::string& bytes_;
    std::optional<FileIdentity> identity_;
  };
  Files& files_;
};

// A text for the report: code page 437 bytes, or characters, in UTF-8,
// what shows nothing or acts on a terminal escaped.
std::string shown(std::u32string_view text) {
  std::string out;
  for (const char32_t code : text) {
    if (code < 0x20 || code == 0x7F) {
      const char byte = static_cast<char>(code);
      out += log_line(std::string_view(&byte, 1));
    } else if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else {
      // character_name gives either the character in quotes and its number, or the number alone,
      // and its first character tells which. An apostrophe, which would upset the search for the
      // closing quote, is below 0x80 and never gets here.
      const std::string name = character_name(code);
      // 'é' (U+00E9) gives é; an invisible one its number alone.
      out += name.starts_with('\'') ? name.substr(1, name.find('\'', 1) - 1) : "<" + name + ">";
    }
  }
  return out;
}

// Without the cast to unsigned char, bytes from 0x80 up would be negative where char is signed.
// Byte 0x82 comes out as é.
std::string shown_cp437(std::string_view bytes) {
  std::u32string text;
  for (const char c : bytes) text.push_back(cp437_character(static_cast<unsigned char>(c)));
  return shown(text);
}

std::string with_end(const std::string& text, std::string_view end) {
  return "\"" + text + "\"" + (end.empty() ? std::string(" (no line end)") : " " + std::string(end));
}

struct FileToFix {
  Text name;
  std::string shown_name;
  std::string original;
  FixedText fixed;
};

// The destructor writes the text, so it goes out in one piece on each way out of fix_files, the
// early returns too. The output and the directory are held by reference and must outlive the
// report.
class Report {
 public:
  Report(Output& output, const std::string& directory) : output_(output), directory_(directory) {}
  std::string name(const Text& file) const { return log_line(shown_name(file, directory_)); }
  void line(const std::string& text) { text_ += text + "\n"; }
  ~Report() { output_.write_err(text_); }
  // A copy would write the same text a second time.
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

 private:
  Output& output_;
  const std::string& directory_;
  std::string text_;
};

// A file without a single line end gives the form's name alone; one that mixes them names each
// kind in the order met, as in "UTF-8 with LF and CR LF line ends".
std::string form_text(const FixedText& fixed) {
  return std::string(source_form_name(fixed.form)) +
         (fixed.line_ends.empty() ? std::string() : " with " + fixed.line_ends + " line ends");
}

// Every finding of one file; true when nothing keeps it from being written.
bool report_file(const FileToFix& file, const CheckOptions& options, Report& report) {
  const std::string& name = file.shown_name;
  const FixedText& fixed = file.fixed;
  // A byte that cannot be read ends the conversion at its line, so this error is all that is said
  // of the file.
  if (!fixed.error.empty()) {
    report.line(name + ":" + std::to_string(fixed.error_line) + ": error: " + fixed.error + ", read as " +
                std::string(source_form_name(fixed.form)) + ": nothing is written; save the file again");
    return false;
  }
  // The nearest form is empty when there is none, and filled only when --translit was not given
  // and would have helped: ł offers "l", an emoji offers nothing.
  for (const MissingCharacter& missing : fixed.missing) {
    report.line(name + ":" + std::to_string(missing.line) + ": error: " + character_name(missing.code) +
                " has no form in code page 437: nothing is written; " +
                (missing.nearest.empty() ? std::string("write it otherwise, or remove it")
                                         : "write it otherwise, or give --translit, which writes it as \"" +
                                               shown_cp437(missing.nearest) + "\""));
  }
  if (!fixed.missing.empty()) return false;
  if (!fixed.changed) {
    report.line(name + ": code page 437 with CR LF line ends already: left as it is");
    return true;
  }
  report.line(name + ": " + form_text(fixed) + (options.dry_run ? ", would be converted" : ", converted") +
              " to code page 437 with CR LF line ends");
  for (const Replacement& replaced : fixed.replaced) {
    report.line(name + ":" + std::to_string(replaced.line) + ": " + character_name(replaced.code) +
                (options.dry_run ? " would be written as \"" : " written as \"") + shown_cp437(replaced.bytes) +
                "\"");
  }
  // fix_text lists changed lines only when asked, which the dry run alone does. A line is listed
  // when its bytes differ, so one from a UTF-16 file can read the same on both sides.
  if (options.dry_run) {
    for (const LineChange& change : fixed.changes) {
      report.line(name + ":" + std::to_string(change.line) + ": " + with_end(shown(change.before), change.end_before) +
                  " becomes " + with_end(shown_cp437(change.after), change.end_after));
    }
  }
  return true;
}

// The file put in its place with its new bytes, the original kept as
// NAME.orig; on any failure the original stays as it was, under its name.
bool write_fixed(Files& files, const FileToFix& file, Report& report) {
  const Text kept = file.name + ".orig";
  std::string error;
  const auto fail = [&](const std::string& what) {
    report.line(file.shown_name + ": error: " + what + ": the file is left as it was");
    return false;
  };
  // A file written in place would take the kept name's content with it.
  const ScreenTarget target = files.check_screen(file.name, error);
  if (target != ScreenTarget::file) {
    return fail(target == ScreenTarget::in_place || target == ScreenTarget::device ||
                        target == ScreenTarget::descriptor
                    ? "it can only be written in place, not replaced (" + log_line(error) +
                          "), and so its original cannot be kept"
                    : "it cannot be replaced: " + log_line(error));
  }
  auto screen = files.create_screen(file.name, error);
  if (!screen) return fail("it cannot be replaced: " + log_line(error));
  if (!screen->write(file.fixed.bytes, error)) return fail("its new content could not be written: " + log_line(error));
  // This comes after the write, so that a full disk leaves no kept name behind, and before the
  // commit, so that the original has its second name before it loses its first.
  if (!files.add_name(file.name, kept, error)) {
    return fail("its original could not be kept as " + report.name(kept) + ": " + log_line(error));
  }
  if (!screen->commit(error)) {
    // Left there, the kept name would make the next --fix refuse the file.
    files.remove_name(kept);
    return fail("the new file could not be put in its place: " + log_line(error));
  }
  std::string said = file.shown_name + ": written; the original is kept as " + report.name(kept);
  // The new file is in place by now, so these are remarks on a success, not failures.
  if (!screen->note().empty()) said += "; the new file " + log_line(screen->note());
  if (!screen->unsynced().empty()) said += "; it may not be on the disk yet: " + log_line(screen->unsynced());
  report.line(said);
  return true;
}

}  // namespace

FixOutcome fix_files(Files& files, const UnicodeData& unicode, const CheckOptions& options, Output& output) {
  Report report(output, options.directory);
  const FixOptions rules{options.translit, options.from_cp1252, options.dry_run};
  // On the heap because a dry run passes it to the caller. It refers to the real files, which must
  // outlive it.
  auto as_fixed = std::make_unique<FixedFiles>(files);
  std::vector<FileToFix> to_fix;
  const auto take = [&](const Text& name) -> bool {
    std::string error;
    auto bytes = read_whole(files, name, error);
    if (!bytes) {
      // The check that follows says why, as a run would meet it.
      report.line(report.name(name) + ": not converted: " + log_line(error));
      // An unreadable file is left out without blocking the rest. If it is LINEPIK.CFG, the list
      // stays empty, the loops below do nothing and the check still follows.
      return false;
    }
    FixedText fixed = fix_text(*bytes, rules, unicode);
    // A file with characters that have no form does not count as changed and its converted bytes
    // are cleared, so it must not hide the real one here.
    if (fixed.changed) as_fixed->fixed[name] = fixed.bytes;
    to_fix.push_back({name, report.name(name), std::move(*bytes), std::move(fixed)});
    return true;
  };
  const Text config_name(config_file_name);
  if (take(config_name)) {
    // The data file as LINEPIK.CFG names it once converted.
    ConfigValues values;
    Warnings ignored;
    try {
      read_settings(*as_fixed, [] {}, ignored, values);
    } catch (const StageError&) {
    }
    const Text& data = values.settings.data_file;
    // The values read before a failure are kept, so an error at the eighth still leaves the data
    // file's name, the second, to be used. Were LINEPIK.CFG named as its own data file and taken
    // twice, the second write would meet the original kept by the first.
    if (values.values_read >= 2 && !data.empty() && data != config_name) take(data);
  }
  bool writable = true;
  // report_file stands left of the && so that it runs for the second file even when the first is
  // blocked.
  for (const FileToFix& file : to_fix) writable = report_file(file, options, report) && writable;
  if (!writable) {
    report.line(program_name + ": --fix wrote nothing");
    return {};
  }
  if (options.dry_run) {
    report.line(program_name + ": --dry-run: nothing written; the check below reads the files as --fix would "
                               "write them");
    return {true, std::move(as_fixed)};
  }
  // A kept original is never overwritten: one there already refuses the fix.
  for (const FileToFix& file : to_fix) {
    const Text kept = file.name + ".orig";
    // A file that needs no change may have a kept original beside it, so --fix can be repeated.
    // Both files are looked at before either is written.
    if (file.fixed.changed && files.identity_of(kept)) {
      report.line(file.shown_name + ": error: " + report.name(kept) +
                  " is there already, and an original kept is never overwritten: nothing is written; move it "
                  "away first");
      writable = false;
    }
  }
  if (!writable) {
    report.line(program_name + ": --fix wrote nothing");
    return {};
  }
  for (const FileToFix& file : to_fix) {
    // LINEPIK.CFG is first in the list, so when the data file's write fails it may already be
    // converted, with its original kept.
    if (file.fixed.changed && !write_fixed(files, file, report)) return {};
  }
  // Without an overlay the check reads the real files, as they now are.
  return {true, nullptr};
}

}  // namespace linepik
