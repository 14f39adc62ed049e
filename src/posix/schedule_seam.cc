/*
 * Gives a schedule check its access to the system: reading files, looking up accounts, judging
 * programs and checking a job's folder as the job's user. When root asks about another user with
 * an account, the folder check runs in a forked child that first gives up root; its result comes
 * back through a pipe as length-prefixed fields and is accepted only when the child exits with 0.
 * Otherwise the check runs in this process, which enters the folder and then returns to where it
 * was. Both ways end in the same check, so they share its rule that the current directory is the
 * folder.
 */
#include "posix/schedule_seam.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "posix/posix_files.h"
#include "posix/safe_path.h"
#include "posix/system_files.h"

namespace linepik {
namespace {

struct PasswdEntry {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

// The tests come before std::stoul because it would throw on an empty text and accept a sign or
// trailing letters: "-1" and "12x" give nullopt here.
std::optional<uid_t> number_of(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<uid_t>(std::stoul(text));
}

std::optional<PasswdEntry> passwd_entry(const std::string& name) {
  for (const auto& fields : entries_of("/etc/passwd")) {
    // The home is the sixth field, so a shorter line is skipped; a line with a bad uid or gid is
    // skipped too, and a later one of the same name may still match.
    if (fields.size() < 6 || fields[0] != name) continue;
    const auto uid = number_of(fields[2]);
    const auto gid = number_of(fields[3]);
    if (!uid || !gid) continue;
    return PasswdEntry{fields[0], *uid, static_cast<gid_t>(*gid), fields[5]};
  }
  return std::nullopt;
}

// The groups the user is in, as cron and systemd give its job: its own
// and those of /etc/group that list it.
std::vector<gid_t> groups_of(const PasswdEntry& user) {
  std::vector<gid_t> groups{user.gid};
  for (const auto& fields : entries_of("/etc/group")) {
    if (fields.size() < 4) continue;
    const auto gid = number_of(fields[2]);
    if (!gid) continue;
    // For "ann,bob" the names span 0 to 3 and 4 to 7, then `at` becomes 8 and the loop ends. Whole
    // names are compared, so "ann" does not match "anna", and an empty list adds nothing.
    for (std::size_t at = 0; at <= fields[3].size();) {
      const std::size_t comma = std::min(fields[3].find(',', at), fields[3].size());
      if (fields[3].compare(at, comma - at, user.name) == 0 && comma > at) groups.push_back(static_cast<gid_t>(*gid));
      at = comma + 1;
    }
  }
  return groups;
}

// The folder checked in the current process, in it: why it cannot be
// entered, or its findings.
FolderCheck check_here(const std::string& folder) {
  FolderCheck checked;
  // This moves the whole process: the caller must be a child about to exit or must come back
  // itself.
  if (::chdir(folder.c_str()) != 0) {
    checked.refused = errno == ENOENT ? "no such folder: make it, or name the one that holds LINEPIK.CFG"
                                      : std::string("cannot be entered (") + std::strerror(errno) + ")";
    return checked;
  }
  struct stat status {};
  ConfigFacts facts;
  // lstat looks at the name itself, so a link that leads nowhere still counts as present.
  facts.present = ::lstat(std::string(config_file_name).c_str(), &status) == 0;
  PosixFiles files;
  checked.result = check_files(files, posix_conversion_advice(folder), facts);
  return checked;
}

// The fields of a folder check as the child sends them: each a decimal
// length, a colon and its bytes.
void put(std::string& into, const std::string& field) { into += std::to_string(field.size()) + ":" + field; }

// From "5:hello3:abc" this takes "hello" and leaves "3:abc". The length decides where a field
// ends, so its bytes may hold colons and newlines. When it returns false, both arguments are as
// they were.
bool take(std::string_view& from, std::string& field) {
  const std::size_t colon = from.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 10) return false;
  const std::size_t size = std::stoul(std::string(from.substr(0, colon)));
  if (from.size() - colon - 1 < size) return false;
  field = std::string(from.substr(colon + 1, size));
  from.remove_prefix(colon + 1 + size);
  return true;
}

// The order of the fields is the whole format, and decoded() must take them in the same one. No
// count of findings is sent: the end of the bytes ends the list.
std::string encoded(const FolderCheck& checked) {
  std::string bytes;
  put(bytes, checked.refused);
  put(bytes, std::to_string(checked.result.line_count));
  for (const Finding& finding : checked.result.findings) {
    put(bytes, finding.severity == Severity::error ? "e" : "w");
    put(bytes, finding.file);
    put(bytes, std::to_string(finding.line));
    put(bytes, finding.text);
    put(bytes, finding.kind);
  }
  return bytes;
}

std::optional<FolderCheck> decoded(std::string_view bytes) {
  FolderCheck checked;
  std::string count;
  if (!take(bytes, checked.refused) || !take(bytes, count) || !number_of(count)) return std::nullopt;
  checked.result.line_count = static_cast<std::int16_t>(*number_of(count));
  // A message cut inside a finding fails here, but one cut between two findings would pass as a
  // shorter list; check_as() therefore also asks for the child's exit status.
  while (!bytes.empty()) {
    Finding finding;
    std::string severity;
    std::string line;
    if (!take(bytes, severity) || !take(bytes, finding.file) || !take(bytes, line) || !take(bytes, finding.text) ||
        !take(bytes, finding.kind) || !number_of(line)) {
      return std::nullopt;
    }
    finding.severity = severity == "e" ? Severity::error : Severity::warning;
    finding.line = *number_of(line);
    checked.result.findings.push_back(std::move(finding));
  }
  return checked;
}

// The check in a child that has dropped root's privileges to the user's.
FolderCheck check_as(const PasswdEntry& user, const std::string& folder) {
  FolderCheck failed;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    failed.refused = std::string("not checked: no pipe for the check as ") + user.name + " (" + std::strerror(errno) + ")";
    return failed;
  }
  ::fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(pipe_fds[1], F_SETFD, FD_CLOEXEC);
  const std::vector<gid_t> groups = groups_of(user);
  const pid_t child = ::fork();
  if (child < 0) {
    failed.refused = std::string("not checked: no process for the check as ") + user.name + " (" + std::strerror(errno) + ")";
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return failed;
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    // Stays 1 until the whole answer is written, so a refused step or a broken write reaches the
    // parent as a failure.
    int status = 1;
    // The user id goes last, since changing the groups needs root's privileges. The final
    // setuid(0) has to fail: if it succeeded, the child could become root again, and the check is
    // not run.
    if (::setgroups(groups.size(), groups.data()) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 &&
        ::setuid(0) != 0) {
      std::string bytes;
      // An exception must not unwind past the fork, or a second process would carry on in the
      // caller's code.
      try {
        bytes = encoded(check_here(folder));
      } catch (...) {
        ::_exit(1);
      }
      status = 0;
      // A write to a pipe may take only part of the bytes, so the rest is offered again.
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put_now = ::write(pipe_fds[1], bytes.data() + at, bytes.size() - at);
        if (put_now <= 0) {
          status = 1;
          break;
        }
        at += static_cast<std::size_t>(put_now);
      }
    }
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  std::string bytes;
  // Read to the end before waiting: a child with more to say than the pipe holds blocks until
  // someone reads. The end comes only because the parent has closed its own writing end.
  const bool read_all = read_whole(pipe_fds[0], bytes);
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const auto checked = read_all && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? decoded(bytes) : std::nullopt;
  if (!checked) failed.refused = "not checked: the check as " + user.name + " could not drop root's privileges or failed";
  return checked ? *checked : failed;
}

FolderCheck check_folder(const std::string& folder, const std::string& user) {
  const std::optional<PasswdEntry> entry = passwd_entry(user);
  if (entry && ::geteuid() == 0 && entry->uid != 0) return check_as(*entry, folder);
  // A descriptor leads back to the same directory even if its path has been renamed meanwhile.
  const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FolderCheck checked = check_here(folder);
  if (back >= 0) {
    if (::fchdir(back) != 0) checked.refused = "not checked: the checker could not come back to its folder";
    ::close(back);
  }
  // Named only when the check ran as someone other than the user asked for, as when uid 1000
  // checks a job of uid 999, or when that user has no account.
  if (!entry || entry->uid != ::geteuid()) checked.checked_as = account_name(::geteuid());
  return checked;
}

bool read_file(const std::string& name, std::string& bytes, std::string& error) {
  const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status {};
  // Opening a directory for reading succeeds, so it has to be turned down here.
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    ::close(fd);
    return false;
  }
  const bool read = read_whole(fd, bytes);
  // The cause is taken before close, which may change errno.
  if (!read) error = std::strerror(errno);
  if (fd != STDIN_FILENO) ::close(fd);
  return read;
}

ProgramState program_state(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return ProgramState::missing;
  // One execute bit of owner, group or others is enough: 0744 passes, 0644 does not. It does not
  // tell whether the job's user may run the program.
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0111) == 0) return ProgramState::not_executable;
  return ProgramState::executable;
}

}  // namespace

std::string account_name(uid_t uid) {
  const std::string name = account_of(uid);
  return name.empty() ? "#" + std::to_string(uid) : name;
}

ScheduleSeam posix_schedule_seam() {
  return {read_file,
          [](const std::string& name) -> std::optional<Account> {
            const auto entry = passwd_entry(name);
            if (!entry) return std::nullopt;
            return Account{entry->name, entry->home};
          },
          [] { return account_name(::geteuid()); }, program_state, check_folder,
          std::getenv("PATH") ? std::getenv("PATH") : ""};
}

}  // namespace linepik
