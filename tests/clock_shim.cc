// A clock preloaded into a whole run (LD_PRELOAD), set as LINEPIK_SHIM_CLOCK
// says, in UTC (the run's TZ):
//   "alternate":  12:00:00.00 and 11:00:00.00 in turn, one each read;
//   "step-back":  06:00:00.00 on, moved on by what the run sleeps, and set
//                 back 50 ms every 50 ms of it.
// Sleeps take no time, so that a run's waits for the clock end at once;
// every other clock is the system's.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

namespace {

long long slept_ns = 0;
unsigned long reads = 0;

timespec at(long long ns) { return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}; }

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  const char* mode = std::getenv("LINEPIK_SHIM_CLOCK");
  if (clock == CLOCK_REALTIME && mode != nullptr) {
    constexpr long long hour = 3'600'000'000'000;
    if (std::strcmp(mode, "alternate") == 0) {
      *time = at((reads++ % 2 == 0 ? 12 : 11) * hour);
      return 0;
    }
    if (std::strcmp(mode, "step-back") == 0) {
      *time = at(6 * hour + slept_ns % 50'000'000);
      return 0;
    }
  }
  using Call = int (*)(clockid_t, timespec*);
  static const auto system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "clock_gettime"));
  return system(clock, time);
}

extern "C" int nanosleep(const timespec* span, timespec* rest) {
  slept_ns += span->tv_sec * 1'000'000'000LL + span->tv_nsec;
  if (rest != nullptr) *rest = {0, 0};
  return 0;
}
