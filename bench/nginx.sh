# Sourced by the benchmark scripts: a loopback port and nginx serving "$work/www" on it.
# Needs $work (a private folder holding tmp/) and $nginx_bin.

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
