#!/usr/bin/env bash
# The release command: builds clock.exe for the download (preset release: small, real service hosts)
# from the committed tree, and writes dist/clock-<version>-win64.zip (clock.exe and 说明.txt, the
# traders' short guide) and dist/SHA256SUMS. Prints the zip's path and size.
#
#   release.sh [--work DIR] [--dist DIR]
#
# Built from a clean tree: HEAD is exported with git archive into a fresh folder (default
# build/release-work), so changes that are not committed never reach a release; the script says so
# when there are any. The same commit gives the same zip byte for byte: SOURCE_DATE_EPOCH is the
# commit's time, the program carries no time stamp and no build path (cmake/release.cmake), and the
# zip has fixed member order, dates and attributes (tools/release/make_zip.py). tools/check_reproducible.sh
# proves it by building twice.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
work=$root/build/release-work
dist=$root/dist
while (($#)); do
  case $1 in
    --work) work=$(realpath -m "$2"); shift 2 ;;
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: release.sh [--work DIR] [--dist DIR]" >&2; exit 2 ;;
  esac
done

bash tools/deps.sh
git rev-parse --verify -q HEAD >/dev/null || { echo "release: no commit to build" >&2; exit 1; }
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release: note: the work tree has uncommitted changes; the release is built from HEAD without them"
fi
commit=$(git rev-parse --short=12 HEAD)
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)

rm -rf "$work"
mkdir -p "$work/src"
git archive --format=tar HEAD | tar -x -C "$work/src"
build=$work/src/build/release
(
  cd "$work/src"
  cmake --preset release >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
  cmake --build --preset release >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
)
exe=$build/clock.exe
# The version as CMake read it from project(clock VERSION ...), the one place it is set.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: no project version in $build/CMakeCache.txt" >&2; exit 1; }

# A release that would not start on Windows 7 SP1 is not made.
bash tools/check_win7_imports.sh "$exe" >"$work/imports.log" || { cat "$work/imports.log"; exit 1; }
# Statically linked: nothing but Windows' own DLLs (no libstdc++, libgcc or winpthread DLL).
if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: (lib|.*pthread)'; then
  echo "release: clock.exe needs a DLL that Windows does not have" >&2
  exit 1
fi

# The traders' guide: UTF-8 with a byte order mark and CR LF line ends, as Notepad on Windows 7 wants.
guide=$work/说明.txt
python3 - "$root/tools/release/readme.zh.txt.in" "$guide" "$version" <<'PY'
import sys
template, out, version = sys.argv[1:]
text = open(template, encoding="utf-8").read().replace("@VERSION@", version)
open(out, "wb").write(b"\xef\xbb\xbf" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))
PY

mkdir -p "$dist"
zip=$dist/clock-$version-win64.zip
rm -f "$dist"/clock-*-win64.zip
python3 tools/release/make_zip.py "$zip" "$SOURCE_DATE_EPOCH" "$exe=clock.exe" "$guide=说明.txt"
(cd "$dist" && sha256sum "$(basename "$zip")" >SHA256SUMS)

echo "release: version $version, commit $commit"
echo "release: clock.exe $(stat -c %s "$exe") bytes ($(( ($(stat -c %s "$exe") + 1023) / 1024 )) KB)"
echo "release: $zip $(stat -c %s "$zip") bytes ($(( ($(stat -c %s "$zip") + 1023) / 1024 )) KB)"
echo "release: $dist/SHA256SUMS"
cat "$dist/SHA256SUMS"
