#include "config/read_settings.h"

#include "common/byte_reader.h"
#include "common/failure.h"
#include "config/read_field.h"

namespace linepik {

Settings read_settings(const Files& files, const std::function<void()>& after_first_field) {
  const auto file = files.open_for_reading(config_file_name);
  if (!file) throw StageError(std::string("cannot open ") + config_file_name + ": " + files.last_error());
  ByteReader reader = make_byte_reader(files, *file, 512);

  Settings settings;
  settings.title_left = read_field(reader);
  after_first_field();
  for (Text* field : {&settings.data_file, &settings.ansi_file, &settings.mono_file,
                      &settings.mono_first_line, &settings.title_right, &settings.title_colour,
                      &settings.line_colour}) {
    *field = read_field(reader);
  }
  if (!files.close(*file)) throw StageError(std::string("cannot close ") + config_file_name);
  return settings;
}

void check_screen_files(const Settings& settings) {
  if (settings.ansi_file.empty() && settings.mono_file.empty()) {
    throw StageError("no screen file named");
  }
}

}  // namespace linepik
