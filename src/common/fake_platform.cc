/*
 * In-memory console, files and clock that tests script beforehand and inspect afterwards. Each
 * fake hands out a struct of callbacks that capture its own address, so it must outlive them and
 * stay where it is. What the callbacks do lands in the fake's own fields, such as the events, the
 * file contents and the count of clock reads.
 */
#include "common/fake_platform.h"

#include <algorithm>

namespace linepik {

Console FakeConsole::console() {
  Console c;
  c.enter_text_mode = [this] { events.push_back("[text mode]"); };
  c.set_colour = [this](int foreground, std::optional<int> background) {
    std::string event = "[colour " + std::to_string(foreground);
    if (background) event += " " + std::to_string(*background);
    events.push_back(event + "]");
  };
  c.clear_screen = [this] { events.push_back("[clear]"); };
  // Text gathers in `pending` and becomes one event at end_line, however many calls wrote it. A
  // colour change in mid-line is therefore listed ahead of that line's text.
  c.write_text = [this](std::string_view text) {
    pending += text;
    line_open = true;
  };
  c.end_line = [this] {
    events.push_back(pending);
    pending.clear();
    line_open = false;
  };
  c.pause_seconds = [this](int seconds) { events.push_back("[pause " + std::to_string(seconds) + "]"); };
  return c;
}

// Without a banner line, all events are returned.
Events FakeConsole::after_banner() const {
  // The banner's last line is its only one that starts with the lower frame.
  const auto last = std::find_if(events.begin(), events.end(), [](const std::string& e) {
    return e.rfind("  \xc8", 0) == 0;
  });
  if (last == events.end()) return events;
  return Events(last + 1, events.end());
}

std::optional<FileId> FakeFiles::open(const std::string& name, bool writing) {
  // Noted before the checks, so refused attempts are listed too.
  opened.push_back(name);
  if (refuse_open.count(name) || name.empty()) return std::nullopt;
  if (!writing && !contents.count(name)) return std::nullopt;
  if (writing) contents[name].clear();
  const FileId id = next_id_++;
  open_[id] = Open{name, 0, writing};
  most_open = std::max(most_open, ++open_now);
  return id;
}

Files FakeFiles::files() {
  Files f;
  f.open_for_reading = [this](const Text& name) { return open(name, false); };
  f.create_for_writing = [this](const Text& name) { return open(name, true); };
  f.read = [this](FileId id, char* into, std::size_t size) -> std::optional<std::size_t> {
    Open& file = open_.at(id);
    const std::string& bytes = contents[file.name];
    std::size_t available = bytes.size() - std::min(bytes.size(), file.position);
    // Like a real disk: a read stops short before a bad spot, the next fails.
    const auto error_at = read_error_at.find(file.name);
    if (error_at != read_error_at.end()) {
      if (file.position >= error_at->second) return std::nullopt;
      available = std::min(available, error_at->second - file.position);
    }
    // The smallest limit wins. With an error at offset 5 in a 10-byte file, a read of 8 gives 5
    // bytes and the next one fails; at the end of the contents the count is 0, not a failure.
    const std::size_t count = std::min({size, largest_read, available});
    std::copy_n(bytes.data() + file.position, count, into);
    file.position += count;
    return count;
  };
  f.write = [this](FileId id, std::string_view bytes) {
    Open& file = open_.at(id);
    std::string& content = contents[file.name];
    const auto limit = write_limit.find(file.name);
    if (limit != write_limit.end() && content.size() + bytes.size() > limit->second) {
      // Keeps the part that still fits, as a disk filling up would: at a limit of 10 with 8 bytes
      // held, a write of 5 adds 2 and fails. The inner min keeps the unsigned subtraction from
      // wrapping when the content is already past the limit.
      content.append(bytes.substr(0, limit->second - std::min(limit->second, content.size())));
      return false;
    }
    content.append(bytes);
    return true;
  };
  f.close = [this](FileId id) {
    open_.erase(id);
    --open_now;
    return true;
  };
  f.close_all = [this] {
    close_all_called = true;
    // Takes off just the files still open, since those closed singly have already been counted
    // down.
    open_now -= static_cast<int>(open_.size());
    open_.clear();
  };
  f.last_error = [] { return std::string("refused by the fake"); };
  return f;
}

Clock FakeClock::clock() {
  Clock c;
  c.time_of_day = [this] {
    if (reads < times.size()) return times[reads++];
    // Past the script the clock moves on a hundredth a read, as a real one
    // would, so that a draw always comes to an end.
    TimeOfDay time = times.back();
    int hundredths = ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
    // The first read past the script gives the last time plus one hundredth, the second plus two;
    // the remainder wraps at midnight, so 23:59:59.99 is followed by 00:00:00.00.
    hundredths = (hundredths + static_cast<int>(++reads - times.size())) % 8640000;
    return TimeOfDay{hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
  };
  return c;
}

Platform FakePlatform::platform() {
  Platform p;
  p.console = console.console();
  p.files = files.files();
  p.clock = clock.clock();
  p.diagnose = [this](std::string_view cause) { diagnostics.emplace_back(cause); };
  return p;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\r\n";
  return joined;
}

}  // namespace linepik
