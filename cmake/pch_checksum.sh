#!/usr/bin/env bash
# Runs a compile line (through ccache where the build uses it). Where the
# line makes a precompiled header (-o NAME.gch), it also writes NAME.gch.sum,
# the SHA-256 of the header's bytes, in the same build step, so that every
# unit that takes the header (and so comes after that step) finds it: ccache
# then hashes that line instead of the header of 80 to 190 MB in the look-up
# of each such unit (CCACHE_PCH_EXTSUM), which cost a fourteenth of each
# compile that missed the cache. A failed compile leaves no .sum behind.
set -u
output=
previous=
for argument in "$@"; do
  if [[ $previous == -o ]]; then output=$argument; fi
  previous=$argument
done
if [[ $output != *.gch ]]; then
  exec "$@"
fi
rm -f "$output.sum"
"$@" || exit
sum=$(sha256sum "$output") || exit
printf '%s\n' "${sum%% *}" >"$output.sum.tmp" && mv "$output.sum.tmp" "$output.sum"
