#!/bin/sh
# Runs each harness for $FUZZ_SECONDS (default 60) from its seed corpus;
# new inputs go to build-fuzz/corpus-<name>, crashes to build-fuzz/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$root/build-fuzz
seconds=${FUZZ_SECONDS:-60}
"$here/build.sh" "$out"
status=0
for h in money dates csv statement ofx qif; do
  mkdir -p "$out/corpus-$h"
  echo "== fuzz_$h, $seconds s" >&2
  if ! "$out/fuzz_$h" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/$h-" "$out/corpus-$h" "$here/corpus/$h" 2>"$out/fuzz_$h.log"; then
    status=1
    echo "fuzz_$h found a failure: see $out/fuzz_$h.log and $out/$h-*" >&2
  fi
  grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$out/fuzz_$h.log" >&2 || tail -3 "$out/fuzz_$h.log" >&2
done
exit $status
