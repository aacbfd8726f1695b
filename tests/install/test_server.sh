# Sourced by the install tests that run a real Apache (Debian's apache2-bin): a free loopback
# port, the few lines a test server needs around the configuration under test, and the start and
# stop of the server (begin_server_test sets the EXIT trap that stops it and releases the scratch
# folder).
apache=$(command -v apache2 || echo /usr/sbin/apache2)
apache_modules=/usr/lib/apache2/modules
server=""

scratch=""
kept_below=""

# new_scratch: a new scratch folder in $scratch that the server's workers can read. Run by an
# ordinary user, the workers are that user and mktemp's folder serves. Run as root, they serve as
# nobody, who may be unable to enter a folder above TMPDIR (a checkout in /root, whose build
# folder holds TMPDIR): then the folder goes below /tmp, and release_scratch moves it back below
# TMPDIR when it is kept, so that what scans the kept folders finds it there.
new_scratch() {
  scratch=$(mktemp -d)
  chmod 755 "$scratch"
  if [ "$(id -u)" -eq 0 ] && ! runuser -u nobody -- test -x "$scratch"; then
    rmdir "$scratch"
    kept_below=$(dirname "$scratch")
    scratch=$(mktemp -d -p /tmp)
    chmod 755 "$scratch"
  fi
}

# release_scratch: the scratch folder removed, or with SUITE_KEEP_SCRATCH=1 kept (below TMPDIR).
release_scratch() {
  [ -n "$scratch" ] || return 0
  if [ -z "${SUITE_KEEP_SCRATCH:-}" ]; then
    rm -rf "$scratch"
  elif [ -n "$kept_below" ]; then
    mv "$scratch" "$kept_below/" && echo "scratch folder moved to $kept_below/${scratch##*/}"
  fi
  scratch=""
}

# stop_browser_and_server: the browser's process group (its id written by the Chromium driver
# into $scratch/chromium.pgid), then the web server. For the callers' EXIT traps.
stop_browser_and_server() {
  if [ -n "$scratch" ] && [ -s "$scratch/chromium.pgid" ]; then
    kill -TERM -- "-$(cat "$scratch/chromium.pgid")" 2>/dev/null || true
    sleep 0.2
    kill -KILL -- "-$(cat "$scratch/chromium.pgid")" 2>/dev/null || true
  fi
  stop_server
}

# begin_server_test: the start every server test shares. Apache must be there; a new scratch
# folder (named when SUITE_KEEP_SCRATCH=1 keeps it for a look after the run); and at the exit,
# also on an interrupt, the browser and the server stopped and the scratch folder released.
begin_server_test() {
  [ -x "$apache" ] || { echo "FAIL: $apache missing (scripts/setup installs apache2-bin)"; exit 1; }
  new_scratch
  [ -n "${SUITE_KEEP_SCRATCH:-}" ] && echo "scratch folder: $scratch"
  trap 'stop_browser_and_server; release_scratch' EXIT
  trap "exit 1" INT TERM HUP
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# server_conf FOLDER PORT CONFIGURATION MODULE...: FOLDER/server.conf loads the modules, listens
# on 127.0.0.1:PORT, keeps the server's own files and an access log ("status path" a line) in
# FOLDER and includes CONFIGURATION. Run as root, the server serves as nobody (see new_scratch).
server_conf() {
  local folder=$1 port=$2 included=$3 m
  shift 3
  {
    for m in "$@"; do echo "LoadModule ${m}_module $apache_modules/mod_$m.so"; done
    if [ "$(id -u)" -eq 0 ]; then printf 'User nobody\nGroup nogroup\n'; fi
    cat <<CONF
ServerName localhost
Listen 127.0.0.1:$port
TypesConfig /etc/mime.types
DefaultRuntimeDir "$folder"
PidFile "$folder/apache.pid"
ErrorLog "$folder/error.log"
LogFormat "%>s %U" suite
CustomLog "$folder/access.log" suite
Include "$included"
CONF
  } > "$folder/server.conf"
}

# start_server FOLDER PORT: the server of FOLDER/server.conf in the foreground of a child, and a
# wait of at most 10 seconds for it to answer.
start_server() {
  "$apache" -X -f "$1/server.conf" &
  server=$!
  for _ in $(seq 100); do
    curl -s --noproxy '*' --max-time 1 -o /dev/null "http://127.0.0.1:$2/" && return 0
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
