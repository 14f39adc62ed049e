/* The floor of a run: only what its job needs. It reads LINEPIK.CFG from
 * the current folder (its lines 2 to 4: the data file, the ANSI screen and
 * the MONO screen), reads the data file whole, takes a line by the local
 * time of day (as a run's draw does, so the time zone is read as a run
 * reads it), and writes each screen durably as a run does: a temporary beside it, written, synced, renamed
 * over the screen, and the folder synced, then one console line. No check
 * of any kind: a run must cost no more than about this.
 *   cc -O2 -static-pie -o floor bench/floor.c && (cd FOLDER && ./floor)
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char config[4096];
static char data[1 << 20];

/* The whole of `name` into `into`, NUL-terminated; its length, or -1. */
static long read_whole(const char* name, char* into, long size) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long got = 0;
  for (long count; got < size - 1 && (count = read(fd, into + got, (size_t)(size - 1 - got))) > 0;) got += count;
  close(fd);
  into[got] = '\0';
  return got;
}

/* Line `number` (from 1) of `text`, its CR LF cut off, in place. */
static char* line_of(char* text, int number) {
  char* line = text;
  for (int at = 1; at < number && line; ++at) {
    line = strchr(line, '\n');
    if (line) ++line;
  }
  if (!line) return NULL;
  line[strcspn(line, "\r\n")] = '\0';
  return line;
}

/* The screen `name` (in the current folder) replaced by `bytes`. */
static int write_screen(const char* name, const char* bytes, size_t size) {
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".floor-%d.tmp", (int)getpid());
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  const int written = write(fd, bytes, size) == (ssize_t)size && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(temporary, name) != 0) {
    unlink(temporary);
    return -1;
  }
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  const int synced = fsync(folder);
  close(folder);
  return synced;
}

int main(void) {
  if (read_whole("LINEPIK.CFG", config, sizeof config) < 0) return 1;
  char* lines[5] = {0};
  for (int number = 4; number >= 2; --number) {
    /* From the last: each cut leaves the lines before it whole. */
    lines[number] = line_of(config, number);
    if (!lines[number]) return 1;
  }
  if (read_whole(lines[2], data, sizeof data) < 0) return 1;
  struct timespec now;
  struct tm local;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local)) return 1;
  const char* line = line_of(data, 1 + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) % 10);
  if (!line) line = "";
  static char screen[512];
  const int size = snprintf(screen, sizeof screen, "\33[J\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n%.78s\r\n\r\n\r\n", line);
  static const char* const said[] = {"", "", "  ANSI screen finished\n", "  MONO screen finished\n"};
  for (int which = 3; which <= 4; ++which) {
    if (write_screen(lines[which], screen, (size_t)size) != 0) return 1;
    if (write(1, said[which - 1], strlen(said[which - 1])) < 0) return 1;
  }
  return 0;
}
