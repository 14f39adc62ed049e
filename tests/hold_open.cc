// hold_open NAME [MILLISECONDS]: holds NAME open as a display program
// does, through the C library with its default sharing (reads and writes
// shared, deletion not). Says "open" on standard output once it has the
// file, then holds it that long, or until its standard input ends. A file
// it cannot open it names on standard error, with the reason.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("hold_open: no file named\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "hold_open: cannot open %s: %s (error %lu)\n", argv[1], std::strerror(errno),
                 static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  std::fputs("open\n", stdout);
  std::fflush(stdout);
  if (argc > 2) {
    ::Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  } else {
    while (std::getchar() != EOF) {
    }
  }
  std::fclose(file);
  return 0;
}
