/* Times programs side by side, run by run, each started in a folder of its
 * own with standard output to /dev/null: ROUNDS rounds after one unrecorded
 * round, each one run of every program in an order shuffled anew every
 * round, so that a change in the machine's load falls on all alike, and
 * no program always follows the same other one (whose traces in the
 * caches would fall on it alone).
 * Prints each one's median in milliseconds, one a line, in the order given.
 *   interleave ROUNDS FOLDER PROGRAM [FOLDER PROGRAM]...
 * And fills a folder with COUNT empty files, "other-N", for the runs:
 *   interleave fill FOLDER COUNT
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return (double)at.tv_sec * 1e3 + (double)at.tv_nsec / 1e6;
}

/* One run of `program` in `folder`; its time, or -1 if it failed. */
static double run_once(const char* folder, const char* program) {
  const double start = now_ms();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || chdir(folder) != 0) _exit(127);
    execl(program, program, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  const double took = now_ms() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int fill(const char* folder, long count) {
  char name[4096];
  for (long at = 0; at < count; ++at) {
    snprintf(name, sizeof name, "%s/other-%ld", folder, at);
    const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || close(fd) != 0) {
      perror(name);
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "fill") == 0) return fill(argv[2], atol(argv[3]));
  if (argc < 4 || argc % 2 != 0) {
    fprintf(stderr, "usage: interleave ROUNDS FOLDER PROGRAM [FOLDER PROGRAM]...\n       interleave fill FOLDER COUNT\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int programs = (argc - 2) / 2;
  double* times = calloc((size_t)rounds * (size_t)programs, sizeof *times);
  if (!times || rounds < 1) return 2;
  int* order = calloc((size_t)programs, sizeof *order);
  if (!order) return 2;
  for (int k = 0; k < programs; ++k) order[k] = k;
  srand(37);
  for (int round = -1; round < rounds; ++round) {
    for (int k = programs - 1; k > 0; --k) {
      const int other = rand() % (k + 1);
      const int kept = order[k];
      order[k] = order[other];
      order[other] = kept;
    }
    for (int step = 0; step < programs; ++step) {
      const int which = order[step];
      const double took = run_once(argv[2 + 2 * which], argv[3 + 2 * which]);
      if (took < 0) {
        fprintf(stderr, "interleave: %s in %s failed\n", argv[3 + 2 * which], argv[2 + 2 * which]);
        return 1;
      }
      if (round >= 0) times[which * rounds + round] = took;
    }
  }
  for (int which = 0; which < programs; ++which) {
    double* mine = times + which * rounds;
    qsort(mine, (size_t)rounds, sizeof *mine, by_value);
    const double median = rounds % 2 ? mine[rounds / 2] : (mine[rounds / 2 - 1] + mine[rounds / 2]) / 2;
    printf("%.4f\n", median);
  }
  free(order);
  free(times);
  return 0;
}
