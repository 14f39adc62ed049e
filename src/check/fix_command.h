#pragma once

#include <memory>
#include <string>

#include "check/check_options.h"
#include "common/platform.h"
#include "common/unicode_data.h"

namespace linepik {

// What --fix did, for the check that follows it.
struct FixOutcome {
  bool go_on = false;  // false: an error was reported, and nothing follows
  // Under --dry-run: the files as --fix would write them, read in place of
  // the real ones by the check; null otherwise.
  std::unique_ptr<Files> as_fixed;
};

// Converts LINEPIK.CFG, then the data file it names, to code page 437
// with CR LF (check/fix_rules.h): each file that changes is written beside
// itself and put in its place as a run's screens are, the original kept
// as NAME.orig, which is never overwritten. Nothing is written while any
// file holds a character code page 437 lacks (without --translit), a
// byte its form cannot read, or a NAME.orig already there; nothing at all
// under --dry-run. The report goes to standard error, names as the
// check's report shows them.
FixOutcome fix_files(Files& files, const UnicodeData& unicode, const CheckOptions& options, Output& output);

}  // namespace linepik
