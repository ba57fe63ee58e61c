#!/usr/bin/env bash
# Benchmarks of the vaxtel binary against servers this script starts on loopback, each
# measured side by side with a baseline in one hyperfine run (see bench/README.md).
# Needs hyperfine, nginx, curl and cc (scripts/deps --bench installs them).
# Usage: bench/run.sh            (builds into build/bench unless VAXTEL_BUILD names a build)
#        VAXTEL_BEFORE=path/to/an/older/vaxtel bench/run.sh   adds that binary to every
#        comparison, so that before and after are measured in the same runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"

require_tools hyperfine nginx curl cc cmake
build_targets vaxtel delay_server
vaxtel=$build/cli/vaxtel
delay_server=$build/bench/delay_server
before=${VAXTEL_BEFORE:-}

# The same command run by the older binary, for hyperfine: "-n NAME (before) COMMAND".
with_before() {
  local name=$1 args=$2
  if [ -n "$before" ]; then
    printf '%s\0' -n "$name (before)" "$before $args"
  fi
}

make_work

echo "vaxtel benchmarks: $(date -u +%Y-%m-%d), nproc = $(nproc), $(uname -m)"


# ---- 1. Process start-up: vaxtel --version against a C program that does nothing, and
# ---- curl --version, which loads the same libcurl and TLS libraries.
printf 'int main(void) { return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"
echo
echo "## Start-up"
mapfile -d '' extra < <(with_before "vaxtel --version" "--version")
hyperfine -N --warmup 20 --style basic --export-markdown "$work/startup.md" \
  -n "vaxtel --version" "$vaxtel --version" "${extra[@]}" \
  -n "trivial C program" "$work/trivial" \
  -n "curl --version" "curl --version" >/dev/null
cat "$work/startup.md"

# ---- 2. One statistics read against nginx serving a static file, and curl fetching it.
serve_answers

export VAXTEL_URL=http://127.0.0.1:$nginx_port VAXTEL_API_KEY=bench-key VAXTEL_WEBSITE=w
stats_url="http://127.0.0.1:$nginx_port/api/websites/w/stats?startAt=1700000000000&endAt=1700086400000"
echo
echo "## One statistics request (nginx, static JSON)"
mapfile -d '' extra < <(with_before "vaxtel stats summary --json" "stats summary --json")
hyperfine -N --warmup 10 --style basic --export-markdown "$work/stats.md" \
  -n "vaxtel stats summary --json" "$vaxtel stats summary --json" "${extra[@]}" \
  -n "curl -s (same URL and header)" "curl -s -H 'x-vaxtel-api-key: bench-key' $stats_url" >/dev/null
cat "$work/stats.md"

# ---- 3. A large list answer, printed as JSON and as a table, against curl fetching it.
list_url="http://127.0.0.1:$nginx_port/api/me/websites?page=1&pageSize=20000"
echo
echo "## A list of 20,000 rows ($(wc -c <"$work/www/api/me/websites") bytes, nginx, static JSON)"
mapfile -d '' extra < <(with_before "vaxtel me websites --json" "me websites --page-size 20000 --json"
                         with_before "vaxtel me websites (table)" "me websites --page-size 20000")
hyperfine -N --warmup 5 --style basic --export-markdown "$work/list.md" \
  -n "vaxtel me websites --json" "$vaxtel me websites --page-size 20000 --json" \
  -n "vaxtel me websites (table)" "$vaxtel me websites --page-size 20000" "${extra[@]}" \
  -n "curl -s (same URL and header)" "curl -s -H 'x-vaxtel-api-key: bench-key' $list_url" >/dev/null
cat "$work/list.md"

# ---- 4. dashboard's three requests against one, each answered after 200 ms.
"$delay_server" --delay-ms 200 --port-file "$work/delay.port" &
bench_pids+=($!)
for _ in $(seq 50); do
  [ -f "$work/delay.port" ] && break
  sleep 0.1
done
delay_port=$(cat "$work/delay.port")
export VAXTEL_URL=http://127.0.0.1:$delay_port
echo
echo "## dashboard (3 requests) against one request, every answer delayed by 200 ms"
mapfile -d '' extra < <(with_before "vaxtel dashboard (3 requests)" "dashboard --json")
hyperfine -N --warmup 2 --runs 20 --style basic --export-markdown "$work/dashboard.md" \
  -n "vaxtel dashboard (3 requests)" "$vaxtel dashboard --json" "${extra[@]}" \
  -n "vaxtel health (1 request)" "$vaxtel health --json" \
  -n "curl -s (1 request)" "curl -s http://127.0.0.1:$delay_port/api/websites/w/stats" >/dev/null
cat "$work/dashboard.md"
