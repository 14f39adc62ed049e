/*
 * Compares a screen file's name, and the file it leads to now, with the two files a run reads, and
 * words the refusal when they meet.
 */
#include "config/screen_inputs.h"

namespace linepik {

std::string screen_over_input(Files& files, const ConfigValues& values, std::size_t number, const RunInputs& inputs) {
  const Settings& settings = values.settings;
  const Text& screen = config_value(settings, number);
  const std::optional<FileIdentity> target = files.identity_of(screen);
  // Either identity may be unknown, and two unknown ones must not count as a match, so equal names
  // are a reason of their own.
  const auto leads_to = [&](const Text& input, const std::optional<FileIdentity>& opened) {
    return screen == input || (target && opened && *target == *opened);
  };
  const std::string said = config_value_label(number) + " " + screen;
  const std::string advice = ": a screen written there would replace it, and every later run would fail; name "
                             "another file for the screen";
  if (leads_to(Text(config_file_name), inputs.config)) {
    return said + " leads to " + std::string(config_file_name) + ", which holds the values" + advice;
  }
  // LINEPIK.CFG is asked about first, so it is the one named when both match.
  if (leads_to(settings.data_file, inputs.data)) {
    return said + " leads to the same file as " + config_value_label(2) + " " + settings.data_file + advice;
  }
  return {};
}

}  // namespace linepik
