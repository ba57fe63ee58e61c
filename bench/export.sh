#!/usr/bin/env bash
# `websites export` of a 100 MB archive against `curl -o` fetching the same answer from a
# local nginx: wall time (hyperfine), peak memory (GNU time), and the time of each stage
# of the export (bench/export_stages.cpp). See bench/README.md.
# Needs hyperfine, nginx, curl and /usr/bin/time (scripts/deps --bench, apt-get install time).
# Usage: bench/export.sh         (builds into build/bench unless VAXTEL_BUILD names a build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
archive_bytes=100000000
. "$root/bench/common.sh"

require_tools hyperfine nginx curl cmake base64 cmp /usr/bin/time
build_targets vaxtel export_stages
vaxtel=$build/cli/vaxtel
stages=$build/bench/export_stages

make_work

echo "vaxtel export benchmark: $(date -u +%Y-%m-%d), nproc = $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"

# The archive: random bytes, as incompressible as a ZIP file; the answer: {"zip": base64}.
mkdir -p "$work/www/api/websites/w" "$work/tmp"
head -c "$archive_bytes" /dev/urandom >"$work/archive.zip"
{
  printf '{"zip":"'
  base64 -w0 "$work/archive.zip"
  printf '"}'
} >"$work/www/api/websites/w/export"
answer_bytes=$(stat -c %s "$work/www/api/websites/w/export")
chmod -R a+rX "$work"

start_nginx 'sendfile on;'
base=http://127.0.0.1:$nginx_port
for _ in $(seq 50); do
  curl -sf -o /dev/null "$base/api/websites/w/export" && break
  sleep 0.1
done

export VAXTEL_URL=$base VAXTEL_API_KEY=bench-key
export_url="$base/api/websites/w/export?startAt=1700000000000&endAt=1700086400000"
vaxtel_cmd="$vaxtel websites export w > $work/vaxtel.zip"
curl_cmd="curl -s -H 'x-vaxtel-api-key: bench-key' -o $work/curl.json '$export_url'"

# The export must be the archive, byte for byte, before its time means anything.
sh -c "$vaxtel_cmd"
cmp "$work/vaxtel.zip" "$work/archive.zip"

echo
echo "## Wall time: archive $archive_bytes bytes, answer $answer_bytes bytes"
hyperfine --warmup 2 --runs 10 --style basic --export-markdown "$work/export.md" \
  -n "vaxtel websites export > file" "$vaxtel_cmd" \
  -n "curl -o file (same answer)" "$curl_cmd" >/dev/null
cat "$work/export.md"

# Peak resident memory, the highest of five runs each.
peak_kb() {
  local peak=0 kb
  for _ in 1 2 3 4 5; do
    kb=$(/usr/bin/time -f '%M' sh -c "exec $1" 2>&1 >/dev/null | tail -1)
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$peak"
}
vaxtel_kb=$(peak_kb "$vaxtel_cmd")
curl_kb=$(peak_kb "$curl_cmd")
echo
echo "## Peak memory (maximum resident set, highest of 5 runs)"
echo "| command | peak | peak / archive |"
echo "|---|---|---|"
awk -v kb="$vaxtel_kb" -v size="$archive_bytes" \
  'BEGIN { printf "| vaxtel websites export | %.1f MB | %.2f |\n", kb * 1024 / 1e6, kb * 1024 / size }'
awk -v kb="$curl_kb" -v size="$archive_bytes" \
  'BEGIN { printf "| curl -o | %.1f MB | %.2f |\n", kb * 1024 / 1e6, kb * 1024 / size }'

echo
echo "## Stages of the export in one process (best of 5)"
echo "| stage | time |"
echo "|---|---|"
"$stages" "$base" bench-key w "$work/stages.zip" 5
cmp "$work/stages.zip" "$work/archive.zip"
