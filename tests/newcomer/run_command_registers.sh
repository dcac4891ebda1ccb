#!/usr/bin/env bash
# Runs the README's run command as a newcomer would (a fresh home folder, a real X
# display), then registers a restaurant with the address and publishable key compiled
# into the program it built, and signs its owner in. The program must have opened its
# window.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
out_dir="${1:?usage: run_command_registers.sh OUTPUT_DIR}"
mkdir -p "$out_dir"

home="$(mktemp -d)"
log="$out_dir/run.log"
run_pid=""
cleanup() {
    # Closing the program ends the run command, which stops its server.
    pkill -f "$source_dir/build/release/host/Orvenna" 2>/dev/null || true
    [ -n "$run_pid" ] && { wait "$run_pid" 2>/dev/null || true; }
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    tail -n 40 "$log" >&2 || true
    exit 1
}

# The run command builds the release preset and takes its port; both must be its own.
if (exec 3<>/dev/tcp/127.0.0.1/54321) 2>/dev/null; then
    fail "something already listens on 127.0.0.1:54321"
fi

# The other tests run beside this one: its build yields to them (nice), and its display
# is looked for far from theirs, which start at 99, so that two xvfb-run -a never race
# for the same number.
display_file="$home/display"
nice -n 10 env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS \
    -u DISPLAY HOME="$home" \
    xvfb-run -a -n 200 -s "-screen 0 1600x1000x24" \
    bash -c 'echo "$DISPLAY $XAUTHORITY" >"$0"; exec "$1/scripts/run"' "$display_file" "$source_dir" >"$log" 2>&1 &
run_pid=$!

# Building the release program takes a while on a fresh checkout.
program="$source_dir/build/release/host/Orvenna"
for _ in $(seq 1 3600); do
    kill -0 "$run_pid" 2>/dev/null || fail "the run command ended before the program opened"
    pgrep -f "^$program" >/dev/null && break
    sleep 1
done
pgrep -f "^$program" >/dev/null || fail "the program did not start"

read -r display xauthority <"$display_file"
export DISPLAY="$display" XAUTHORITY="$xauthority"
# The whole suite starts beside this test, so the first frame may be slow to come; a
# window that goes away while the tree is listed makes one listing fail, not the test.
window_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Orvenna"'; }
for _ in $(seq 1 180); do
    window_shown && break
    sleep 1
done
window_shown || { xwininfo -root -tree >&2 || true; fail "no window titled Orvenna"; }

# What the program was built with, read from the program itself: the two settings are
# compiled in as UTF-16 string literals.
library="$(find "$source_dir/build/release" -name 'libapp.so' -print -quit)"
[ -n "$library" ] || fail "the application module was not built"
literals="$(strings -a -el "$library")"
# (head closes the pipe early, which pipefail would count as a failure.)
key="$(grep -o 'sb_publishable_[A-Za-z0-9_-]*' <<<"$literals" | head -n 1 || true)"
[ -n "$key" ] || fail "no publishable key compiled into the program"
url="$(grep -o 'http://127\.0\.0\.1:54321' <<<"$literals" | head -n 1 || true)"
[ -n "$url" ] || fail "the local server's address is not compiled into the program"

email="titolare$(date +%s%N)@example.it"
password='Trattoria-2026!'
status="$(curl -s -o "$out_dir/register.json" -w '%{http_code}' -X POST "$url/functions/v1/register-restaurant" \
    -H "apikey: $key" -H 'Content-Type: application/json' \
    -d "{\"restaurant_name\":\"Da Nuovo\",\"owner_name\":\"Nuovo\",\"email\":\"$email\",\"password\":\"$password\"}")"
[ "$status" = 201 ] || fail "register-restaurant answered $status: $(cat "$out_dir/register.json")"

status="$(curl -s -o "$out_dir/token.json" -w '%{http_code}' -X POST "$url/auth/v1/token?grant_type=password" \
    -H "apikey: $key" -H 'Content-Type: application/json' -d "{\"email\":\"$email\",\"password\":\"$password\"}")"
[ "$status" = 200 ] || fail "sign-in answered $status: $(cat "$out_dir/token.json")"
# The same release build compiles every benchmark, so that one that stops compiling fails here.
(cd "$source_dir" && nice -n 10 cmake --build --preset release --target orvenna_benchmarks) >>"$log" 2>&1 \
    || fail "the benchmarks do not compile in the release build"
echo "PASS: the program built by the run command registers a restaurant with its own server, and the benchmarks compile"
