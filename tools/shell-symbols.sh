#!/usr/bin/env bash
# Lists the functions and objects of the effect's shell (the static library of host/, ui/,
# commands/, the parameter set-up, the record callbacks and the render driver) that a program
# also defines; exits 1 if there is any. The morvix command links the algorithms alone.
#   tools/shell-symbols.sh PROGRAM SHELL_LIBRARY
set -euo pipefail
[ $# = 2 ] || { echo "usage: tools/shell-symbols.sh PROGRAM SHELL_LIBRARY" >&2; exit 2; }
for file in "$1" "$2"; do
  [ -f "$file" ] || { echo "shell-symbols.sh: $file: no such file (build it first)" >&2; exit 2; }
done
# The shell's own functions and data: global in its objects, though hidden ones turn local in a program.
defined() { nm --defined-only "$1" 2>/dev/null | awk -v kinds="$2" '$2 ~ kinds && $3 !~ /^DW\.ref\./ {print $3}' | sort -u; }
shell=$(defined "$2" '^[TDBR]$')
[ -n "$shell" ] || { echo "no symbols in $2" >&2; exit 2; }
both=$(comm -12 <(echo "$shell") <(defined "$1" '^[TtDdBbRr]$'))
if [ -n "$both" ]; then
  echo "$1 defines these symbols of the effect's shell:"
  echo "$both" | c++filt
  exit 1
fi
echo "$1 defines none of the $(echo "$shell" | wc -l) symbols of the effect's shell"
