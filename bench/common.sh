# Sourced by the benchmark scripts, after they set $root: the checks and set-up they share,
# and nginx serving "$work/www" on a free loopback port.

# Exits with a hint unless every tool named is there; sets nginx_bin.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
      if [ "$tool" = /usr/bin/time ]; then
        echo "bench: /usr/bin/time is missing; apt-get install time" >&2
      else
        echo "bench: '$tool' is missing; run scripts/deps --bench" >&2
      fi
      exit 1
    fi
  done
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

# Builds the targets named, Release, into $build: build/bench unless VAXTEL_BUILD names one.
build_targets() {
  build=${VAXTEL_BUILD:-$root/build/bench}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVAXTEL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j4 --target "$@" >/dev/null
}

# A private folder, $work, holding tmp/; removed at exit, after nginx and every process in
# bench_pids are stopped. No configuration file or setting of the user's takes part.
make_work() {
  work=$(mktemp -d)
  bench_pids=()
  trap remove_work EXIT
  export XDG_CONFIG_HOME=$work/config HOME=$work/home
  mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$work/tmp"
  unset VAXTEL_URL VAXTEL_TOKEN VAXTEL_API_KEY VAXTEL_WEBSITE VAXTEL_USERNAME VAXTEL_PASSWORD
}

remove_work() {
  if [ -f "$work/nginx.pid" ]; then kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; fi
  local pid
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# The answers nginx serves from "$work/www": one statistics read, and a list of 20,000
# websites (about 2.3 MB) as `me websites` pages it.
write_answers() {
  mkdir -p "$work/www/api/websites/w" "$work/www/api/me" "$work/tmp"
  cat >"$work/www/api/websites/w/stats" <<'JSON'
{"pageviews":1200,"visitors":400,"visits":550,"bounces":120,"totaltime":36000,"comparison":{"pageviews":1000,"visitors":300,"visits":500,"bounces":100,"totaltime":30000}}
JSON
  awk 'BEGIN {
    printf "{\"data\":["
    for (i = 0; i < 20000; i++) {
      if (i > 0) printf ","
      printf "{\"id\":\"0b1f4c2e-0000-4000-8000-%012d\",\"name\":\"Site %05d\",\"domain\":\"site%05d.example.com\",\"teamId\":null}", i, i, i
    }
    printf "],\"count\":20000,\"page\":1,\"pageSize\":20000}\n"
  }' >"$work/www/api/me/websites"
}

# write_answers, then nginx serving them (nginx_port) once it answers.
serve_answers() {
  write_answers
  # nginx's workers may run as another user: let them read the files.
  chmod -R a+rX "$work"
  start_nginx
  for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$nginx_port/api/websites/w/stats" >/dev/null && break
    sleep 0.1
  done
}

# A loopback port nobody answers on right now.
free_port() {
  local port
  while true; do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

# Starts nginx with static JSON files from "$work/www" and sets nginx_port, or exits.
# $1: lines for the http block; $2: lines for the server block.
start_nginx() {
  local http_extra=${1:-} server_extra=${2:-}
  nginx_port=""
  for _ in 1 2 3 4 5; do
    local port
    port=$(free_port)
    cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 256; }
http {
  access_log off;
  $http_extra
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    default_type application/json;
    $server_extra
  }
}
CONF
    if "$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" 2>/dev/null; then
      nginx_port=$port
      return
    fi
  done
  echo "bench: nginx did not start:" >&2
  cat "$work/nginx-error.log" >&2
  exit 1
}
