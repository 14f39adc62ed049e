/*
 * Stands in for the console, files and clock in memory, so a test can script failures and then
 * inspect what was done. The console turns calls into a list of events. Files live as strings in
 * FakeFiles; the input and screen files it hands out keep a reference to it, so it must outlive
 * them. A screen gathers its bytes privately and reaches the shared contents only on commit. The
 * clock plays a list of times, then follows one of three rules.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <stdexcept>

namespace linepik {

void FakeConsole::enter_text_mode() { events.push_back("[text mode]"); }

void FakeConsole::set_colour(int foreground, std::optional<int> background) {
  std::string event = "[colour " + std::to_string(foreground);
  if (background) event += " " + std::to_string(*background);
  events.push_back(event + "]");
}

void FakeConsole::clear_screen() { events.push_back("[clear]"); }

// Held back until write_line completes the line. Other events do not flush it: text "a", a colour,
// then line "b" record the colour first and "ab" after it.
void FakeConsole::write_text(std::string_view text) { pending += text; }

void FakeConsole::write_line(std::string_view text) {
  events.push_back(pending + std::string(text));
  pending.clear();
}

void FakeConsole::pause_seconds(int seconds) { events.push_back("[pause " + std::to_string(seconds) + "]"); }

Events FakeConsole::after_banner() const {
  // The banner's last line is its only one that starts with the lower frame.
  const auto last = std::find_if(events.begin(), events.end(), [](const std::string& e) {
    // Searching backwards from position 0 tests the start of the string only.
    return e.rfind("  \xc8", 0) == 0;
  });
  // Without a banner, all events are returned.
  if (last == events.end()) return events;
  return Events(last + 1, events.end());
}

// Reads the content as it is at each read, like a file that a writer
// changes in place. Reads from several threads at once only look.
class FakeInputFile final : public InputFile {
 public:
  FakeInputFile(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
  ~FakeInputFile() override { files_.closes(); }

  // With 10 bytes, an error at 6 and a largest read of 4, offset 0 gives 4 bytes, offset 4 gives 2
  // and offset 6 fails. Without an error spot, a read at the end gives 0.
  std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size,
                                     std::string& error) override {
    const std::string& bytes = files_.contents.at(name_);
    // Clamped so that an offset past the end leaves 0 bytes available instead of wrapping the
    // subtraction below.
    const std::size_t start = std::min<std::size_t>(bytes.size(), offset);
    std::size_t available = bytes.size() - start;
    // Like a real disk: a read stops short before a bad spot, the next fails.
    const auto error_at = files_.read_error_at.find(name_);
    if (error_at != files_.read_error_at.end()) {
      if (start >= error_at->second) {
        error = "Input/output error";
        return std::nullopt;
      }
      available = std::min(available, error_at->second - start);
    }
    const std::size_t count = std::min({size, files_.largest_read, available});
    std::copy_n(bytes.data() + start, count, into);
    return count;
  }

  std::size_t parallel_reads() override { return files_.parallel_reads; }

  std::optional<FileIdentity> identity() override { return files_.identity_of_file(name_); }

  // The version goes up with each rewrite, so new bytes of the same length still change the stamp.
  // A name never rewritten has version 0.
  std::optional<FileStamp> stamp(std::string&) override {
    const auto version = files_.versions_.find(name_);
    return FileStamp{files_.contents.at(name_).size(), version == files_.versions_.end() ? 0 : version->second};
  }

 private:
  FakeFiles& files_;
  std::string name_;
};

class FakeScreenFile final : public ScreenFile {
 public:
  FakeScreenFile(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
  ~FakeScreenFile() override {
    // A successful commit has already reported the close; a screen dropped without one reports it
    // here and leaves the contents untouched.
    if (open_) files_.closes();
  }

  bool write(std::string_view bytes, std::string& error) override {
    const auto limit = files_.write_limit.find(name_);
    if (limit != files_.write_limit.end() && written_.size() + bytes.size() > limit->second) {
      // Keeps the part that fits: with a limit of 10 and 8 bytes written, 5 more add 2 and fail.
      // The min stops the subtraction wrapping if the limit is already passed.
      written_.append(bytes.substr(0, limit->second - std::min(limit->second, written_.size())));
      error = "No space left on device";
      return false;
    }
    written_.append(bytes);
    return true;
  }

  // A refusal leaves the screen open and the old contents in place.
  bool commit(std::string& error) override {
    if (files_.refuse_commit.count(name_)) {
      error = "refused by the fake";
      return false;
    }
    files_.rewrite(name_, written_);
    open_ = false;
    files_.closes();
    return true;
  }

  std::string unsynced() const override {
    return !open_ && files_.unsynced_commit.count(name_) ? "its directory could not be synced: Input/output error"
                                                         : "";
  }

  std::string note() const override {
    const auto note = files_.commit_note.find(name_);
    return open_ || note == files_.commit_note.end() ? "" : note->second;
  }

 private:
  FakeFiles& files_;
  std::string name_;
  std::string written_;
  bool open_ = true;
};

FileIdentity FakeFiles::identity_of_file(const std::string& name) {
  const auto link = same_file.find(name);
  const std::string& file = link == same_file.end() ? name : link->second;
  // The first file asked about gets 1, the next 2; try_emplace returns the earlier number for a
  // known file, so linked names compare equal.
  return {0, identities_.try_emplace(file, identities_.size() + 1).first->second};
}

std::optional<FileIdentity> FakeFiles::identity_of(const Text& name) {
  const auto link = same_file.find(name);
  // Checked first so that an absent file is given no number.
  if (!contents.count(link == same_file.end() ? name : link->second)) return std::nullopt;
  return identity_of_file(name);
}

bool FakeFiles::add_name(const Text& name, const Text& kept, std::string& error) {
  if (refuse_add_name.count(kept) || contents.count(kept) || !contents.count(name)) {
    error = contents.count(kept) ? "File exists" : "Operation not permitted";
    return false;
  }
  // Copies the bytes, so a later rewrite of one name does not show under the other.
  contents[kept] = contents[name];
  return true;
}

void FakeFiles::remove_name(const Text& kept) { contents.erase(kept); }

void FakeFiles::rewrite(const std::string& name, const std::string& bytes) {
  contents[name] = bytes;
  ++versions_[name];
}

bool FakeFiles::opens(const std::string& name, std::string& error) {
  // Recorded before the refusal check, so failed attempts are listed too.
  opened.push_back(name);
  if (refuse_open.count(name) || name.empty()) {
    error = name.empty() ? "No such file or directory" : "Permission denied";
    return false;
  }
  most_open = std::max(most_open, ++open_now);
  return true;
}

std::unique_ptr<InputFile> FakeFiles::open_for_reading(const Text& name, std::string& error) {
  // Only reading needs the name to exist. A refused name skips this branch and gets "Permission
  // denied" from opens(), even when it has no contents.
  if (!contents.count(name) && !refuse_open.count(name) && !name.empty()) {
    opened.push_back(name);
    error = "No such file or directory";
    return nullptr;
  }
  if (!opens(name, error)) return nullptr;
  return std::make_unique<FakeInputFile>(*this, name);
}

std::unique_ptr<ScreenFile> FakeFiles::create_screen(const Text& name, std::string& error) {
  if (!opens(name, error)) return nullptr;
  return std::make_unique<FakeScreenFile>(*this, name);
}

// A refusal wins over untrusted, and untrusted over in place. The latter two also put their reason
// in error, though neither is a refusal.
ScreenTarget FakeFiles::check_screen(const Text& name, std::string& error) {
  checked.push_back(name);
  if (refuse_check.count(name) || refuse_open.count(name) || name.empty()) {
    error = name.empty() ? "No such file or directory" : "Permission denied";
    return ScreenTarget::refused;
  }
  const auto untrusted = check_untrusted.find(name);
  if (untrusted != check_untrusted.end()) {
    error = untrusted->second;
    return ScreenTarget::untrusted;
  }
  const auto in_place = check_in_place.find(name);
  if (in_place != check_in_place.end()) {
    error = in_place->second;
    return ScreenTarget::in_place;
  }
  return ScreenTarget::file;
}

TimeOfDay FakeClock::time_of_day() {
  if (on_read) on_read();
  if (reads < times.size()) return times[reads++];
  if (stands_still || repeats_script) {
    // A draw that spins on it fails the test rather than hang it.
    if (++reads > 1'000'000) throw std::runtime_error("a million reads of a clock that never moves on");
    // The count has already gone up, hence the minus 1: after a script of 3 times, the fourth read
    // gives (4 - 1) % 3 = 0, the first time again.
    return repeats_script ? times[(reads - 1) % times.size()] : times.back();
  }
  // Past the script the clock moves on a hundredth a read, as a real one
  // would, so that a draw always comes to an end.
  const TimeOfDay time = times.back();
  // After a script of 2 times, the third read is 3 - 2 = 1 hundredth past the last; the remainder
  // wraps at midnight.
  return time_at((hundredths_of_day(time) + static_cast<int>(++reads - times.size())) % hundredths_per_day);
}

// Returns at once with the set span; on_sleep lets a test act during the wait.
std::chrono::milliseconds FakeClock::sleep_briefly() {
  ++sleeps;
  if (on_sleep) on_sleep();
  return sleep_span;
}

}  // namespace linepik
