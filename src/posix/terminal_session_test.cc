// The session's handlers for the signals a run returns from (SIGTSTP,
// SIGCONT), in a child process of their own: the handlers are the
// process's, and the child's standard input is a pseudo-terminal.
#include "posix/terminal_session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace linepik {
namespace {

// Exit codes of the child: 0 when errno came back as it was, 2 when the
// set-up failed, 3 when the handler changed errno.
int errno_after_signal_in_child(int number) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A session of its own: no controlling terminal, an orphaned group,
    // so that SIGTSTP stops nothing and its handler returns.
    ::setsid();
    int master = -1, terminal = -1;
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) ::_exit(2);
    ::dup2(terminal, STDIN_FILENO);
    const auto session = std::make_unique<TerminalSession>(true);
    // Standard input stops being a terminal: every terminal call the
    // handler makes now fails, and sets errno.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) ::_exit(2);
    errno = EINTR;  // as a call the signal interrupted left it
    ::raise(number);
    ::_exit(errno == EINTR ? 0 : 3);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalSession, HandlersThatReturnKeepErrno) {
  const struct {
    const char* what;
    int signal;
  } cases[] = {{"SIGTSTP", SIGTSTP}, {"SIGCONT", SIGCONT}};
  for (const auto& signal_case : cases) {
    SCOPED_TRACE(signal_case.what);
    EXPECT_EQ(0, errno_after_signal_in_child(signal_case.signal));
  }
}

}  // namespace
}  // namespace linepik
