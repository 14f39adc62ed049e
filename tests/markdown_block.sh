# shellcheck shell=bash
# Sourced by the tests that run commands of the README and docs/ as they
# stand there.
# markdown_block FILE HEADING FIRST: prints the code block of FILE's
# section HEADING (a whole heading line, "## Uninstall") whose first line
# begins with FIRST. Headings inside code blocks do not count.
markdown_block() {
  awk -v heading="$2" -v first="$3" '
    /^```/ { if (inside && wanted) exit; inside = !inside; starts = inside; next }
    !inside && /^#/ { in_section = ($0 == heading); next }
    inside && starts { wanted = in_section && index($0, first) == 1; starts = 0 }
    inside && wanted' "$1"
}
