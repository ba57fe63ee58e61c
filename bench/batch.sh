#!/usr/bin/env bash
# `vaxtel batch` with a file of 100,000 tracking items against curl sending the same file
# to the same nginx on loopback: wall time side by side in one hyperfine run, peak memory
# by GNU time, and the command's phases timed in-process by batch_bench (see
# bench/README.md). Needs hyperfine, nginx, curl and GNU time (scripts/deps --bench).
# Usage: bench/batch.sh          (builds into build/bench unless VAXTEL_BUILD names a build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"

require_tools hyperfine nginx curl cmake /usr/bin/time
build_targets vaxtel batch_bench
vaxtel=$build/cli/vaxtel
batch_bench=$build/bench/batch_bench

make_work

file=$work/events.json
"$batch_bench" write "$file"
size=$(stat -c %s "$file")
echo "vaxtel batch benchmark: $(date -u +%Y-%m-%d), nproc = $(nproc), $(uname -m)"
echo "file: 100,000 items, $size bytes"

# nginx reads the whole body before it answers (for the mirror's copy of it), then answers
# the POST with the static file of its path (a POST to a static file is a 405, turned into
# 200 and that file).
mkdir -p "$work/www/api"
printf '{"size":100000,"processed":100000,"errors":0}\n' >"$work/www/api/batch"
chmod -R a+rX "$work"
start_nginx '' '
    location = /api/batch {
      client_max_body_size 0;
      client_body_buffer_size 64m;
      mirror /read-body;
      mirror_request_body on;
      error_page 405 =200 $uri;
    }
    location = /read-body { internal; return 204; }'
url=http://127.0.0.1:$nginx_port
for _ in $(seq 50); do
  curl -sf -o /dev/null --data-binary '[]' "$url/api/batch" && break
  sleep 0.1
done

export VAXTEL_URL=$url VAXTEL_API_KEY=bench-key
curl_command="curl -s -o /dev/null --data-binary @$file -H 'Content-Type: application/json' $url/api/batch"

echo
echo "## Wall time"
hyperfine -N --warmup 3 --runs 20 --style basic --export-markdown "$work/wall.md" \
  -n "vaxtel batch --file (100,000 items) --json" "$vaxtel batch --file $file --json" \
  -n "curl --data-binary @file" "$curl_command" \
  -n "vaxtel --version (start-up)" "$vaxtel --version" >/dev/null
cat "$work/wall.md"

# The largest of five peak resident sizes, in KiB.
peak_kib() {
  local peak=0 kib
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%M' -o "$work/time.out" "$@" >/dev/null 2>&1
    kib=$(tail -n 1 "$work/time.out")
    if [ "$kib" -gt "$peak" ]; then peak=$kib; fi
  done
  echo "$peak"
}
vaxtel_kib=$(peak_kib "$vaxtel" batch --file "$file" --json)
curl_kib=$(peak_kib curl -s -o /dev/null --data-binary "@$file" -H 'Content-Type: application/json' "$url/api/batch")
version_kib=$(peak_kib "$vaxtel" --version)
echo
echo "## Peak memory (largest of five runs)"
echo "| command | peak RSS | / file size |"
echo "|---|---|---|"
for row in "vaxtel batch --file --json:$vaxtel_kib" "curl --data-binary @file:$curl_kib" "vaxtel --version:$version_kib"; do
  kib=${row##*:}
  awk -v name="${row%:*}" -v kib="$kib" -v size="$size" \
    'BEGIN { printf "| %s | %.1f MB | %.2f |\n", name, kib * 1024 / 1e6, kib * 1024 / size }'
done

echo
echo "## Phases of vaxtel batch, in-process, best of five"
"$batch_bench" phases "$file" "$url"
