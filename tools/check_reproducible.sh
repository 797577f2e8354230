#!/usr/bin/env bash
# Benchmark-style check, not part of the test command: builds the release twice, from the same commit
# but in two separate folders (different paths, different times), and compares the zips and the
# programs byte for byte. Prints both hashes and the verdict; exits 1 when they differ.
#
#   check_reproducible.sh [DIR]      (default build/reproducible; takes about a minute per build)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
base=$(realpath -m "${1:-build/reproducible}")
rm -rf "$base"
for n in 1 2; do
  echo "reproducible: build $n in $base/$n"
  bash tools/release.sh --work "$base/$n/work" --dist "$base/$n/dist" >"$base.$n.log" 2>&1 ||
    { cat "$base.$n.log"; exit 1; }
  mv "$base.$n.log" "$base/$n/release.log"
  [[ $n == 1 ]] && sleep 2  # a time stamp that slipped in would now differ by at least that much
done

status=0
for file in "dist/$(cd "$base/1/dist" && ls clock-*-win64.zip)" work/src/build/release/clock.exe; do
  a=$(sha256sum <"$base/1/$file" | cut -d' ' -f1)
  b=$(sha256sum <"$base/2/$file" | cut -d' ' -f1)
  if [[ $a == "$b" ]]; then
    echo "reproducible: $(basename "$file"): same ($a, $(stat -c %s "$base/1/$file") bytes)"
  else
    echo "reproducible: $(basename "$file"): DIFFERENT ($a vs $b)"
    cmp -l "$base/1/$file" "$base/2/$file" | head -n 5 || true
    status=1
  fi
done
((status == 0)) && echo "reproducible: yes, two builds from $(git rev-parse --short=12 HEAD) are identical" ||
  echo "reproducible: NO"
exit $status
