#!/usr/bin/env bash
# Kills saves of the configuration file at random points and checks, after each, that the
# file still reads and holds either the old or the new value, and that at most the one
# temporary file a save uses is left behind.
# Usage: bench/config_kill_loop.sh [ROUNDS]   (builds into build/release unless VAXTEL_BUILD names a build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${VAXTEL_BUILD:-$root/build/release}
rounds=${1:-300}
if [ ! -x "$build/cli/vaxtel" ]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$build" --target vaxtel -j "$(nproc)" >/dev/null
fi
vaxtel=$build/cli/vaxtel

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home
file=$home/vaxtel/config.toml
"$vaxtel" config set url "https://value-0.example" >/dev/null 2>&1

bad=0
kept_old=0
got_new=0
for round in $(seq 1 "$rounds"); do
  old=$("$vaxtel" config get url)
  new="https://value-$round.example"
  "$vaxtel" config set url "$new" >/dev/null 2>&1 &
  pid=$!
  # Somewhere in the first 20 ms of the run: before, during or after the write.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.4f", (r % 200) / 10000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! got=$("$vaxtel" config get url 2>&1); then
    echo "round $round: the file does not read: $got"
    bad=$((bad + 1))
    continue
  fi
  if [ "$got" = "$old" ]; then kept_old=$((kept_old + 1)); fi
  if [ "$got" = "$new" ]; then got_new=$((got_new + 1)); fi
  if [ "$got" != "$old" ] && [ "$got" != "$new" ]; then
    echo "round $round: holds '$got', neither '$old' nor '$new'"
    bad=$((bad + 1))
  fi
  leftovers=$(find "$home/vaxtel" -maxdepth 1 -name '.config.toml.*' | wc -l)
  if [ "$leftovers" -gt 1 ]; then
    echo "round $round: $leftovers temporary files left"
    bad=$((bad + 1))
  fi
done
echo "$rounds rounds: $kept_old kept the old value, $got_new took the new one, $bad bad"
[ "$bad" -eq 0 ]
