#!/usr/bin/env bash
# Checks that a Windows program starts on Windows 7 SP1: every function it imports from a DLL (its
# import table, read with objdump) must be on that DLL's list in tools/win7_exports/ (DLL name in
# lower case + .txt), the functions that the DLL of Windows 7 SP1 x64 exports. A function that Windows 7
# lacks keeps the program from starting at all ("The procedure entry point ... could not be located").
#
#   check_win7_imports.sh EXE [LIST_DIR]
#
# The lists are allow-lists and hold only what clock.exe uses (or is likely to), each entry checked to
# be in Windows 7 SP1: a deny-list of the newer functions would have to name thousands and would miss
# the one nobody thought of. So a new import fails here until someone checks it against the Windows 7
# documentation ("Minimum supported client") and adds it to the list; a function of Windows 8 or later
# is to be loaded at run time instead (src/win32/system_functions.h). Prints one line per DLL and one
# per missing function; exits 1 when anything is missing.
set -euo pipefail

exe=${1:?usage: check_win7_imports.sh EXE [LIST_DIR]}
lists=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/win7_exports}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
[[ -f $exe ]] || { echo "imports: no such file: $exe" >&2; exit 2; }

# "DLL<TAB>function" per import; an import by ordinal reads "#N".
imports=$("$objdump" -p "$exe" | awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  /^$/ { if (dll != "" && seen) dll = ""; seen = 0; next }
  dll != "" && /^\t[0-9a-f]+\t/ {
    seen = 1
    n = split($0, f, /[ \t]+/)
    if (n >= 4) print dll "\t" f[4]
    else print dll "\t#" f[3]
  }')
[[ -n $imports ]] || { echo "imports: no import table in $exe (not a Windows program?)" >&2; exit 2; }

status=0
for dll in $(cut -f1 <<<"$imports" | sort -u); do
  list=$lists/$dll.txt
  names=$(awk -F'\t' -v d="$dll" '$1 == d {print $2}' <<<"$imports" | sort -u)
  count=$(wc -l <<<"$names")
  if [[ ! -f $list ]]; then
    echo "imports: $dll: FAIL, no Windows 7 list ($list); $count function(s): $(paste -sd' ' <<<"$names")"
    status=1
    continue
  fi
  missing=$(comm -23 <(echo "$names") <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list" | sort -u))
  if [[ -n $missing ]]; then
    while read -r name; do
      echo "imports: $dll: $name is not in the Windows 7 SP1 list (tools/win7_exports/$dll.txt)"
    done <<<"$missing"
    echo "imports: $dll: FAIL ($(wc -l <<<"$missing") of $count not in Windows 7)"
    status=1
  else
    echo "imports: $dll: ok ($count functions)"
  fi
done
if ((status == 0)); then
  echo "imports: $(basename "$exe") starts on Windows 7 SP1 (every import is in tools/win7_exports/)"
else
  echo "imports: $(basename "$exe") would not start on Windows 7 SP1; load newer functions at run time (src/win32/system_functions.h)"
fi
exit $status
