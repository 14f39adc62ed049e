// hold_open NAME [MILLISECONDS]: holds NAME open as a display program
// does, through the C library with its default sharing (reads and writes
// shared, deletion not). Says "open" on standard output once it has the
// file, then holds it that long, or until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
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
