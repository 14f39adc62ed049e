#include "config/read_settings.h"

#include "common/byte_reader.h"
#include "common/failure.h"
#include "config/read_field.h"

namespace linepik {

Settings read_settings(Files& files, const std::function<void()>& after_first_field) {
  const Text name(config_file_name);
  std::string error;
  const auto file = files.open_for_reading(name, error);
  if (!file) throw StageError("cannot open " + name + ": " + error);
  ByteReader reader = make_byte_reader(*file, name, 512);

  Settings settings;
  settings.title_left = read_field(reader);
  after_first_field();
  for (Text* field : {&settings.data_file, &settings.ansi_file, &settings.mono_file,
                      &settings.mono_first_line, &settings.title_right, &settings.title_colour,
                      &settings.line_colour}) {
    *field = read_field(reader);
  }
  return settings;
}

void check_screen_files(const Settings& settings) {
  if (settings.ansi_file.empty() && settings.mono_file.empty()) {
    throw StageError("no screen file named");
  }
}

}  // namespace linepik
