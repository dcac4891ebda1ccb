#!/usr/bin/env bash
# Builds the two Debian packages from a release build of its own, checks them with
# lintian, unpacks them into a scratch root and runs what they install: the server with
# its shipped settings file, then the program, which connects to it from its address
# alone and stores it.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
out_dir="${1:?usage: packages_install.sh OUTPUT_DIR}"
build_dir="$out_dir/build"
mkdir -p "$out_dir"

scratch="$(mktemp -d)"
server_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The release build, only the two programs; the other tests run beside it.
nice -n 10 cmake -S "$source_dir" -B "$build_dir" --preset release -DORVENNA_BUILD_BENCH=OFF >"$out_dir/configure.log"
nice -n 10 cmake --build "$build_dir" --target Orvenna orvenna-server >"$out_dir/build.log"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >"$out_dir/cpack.log")
program_deb="$build_dir/orvenna_1.0.0_amd64.deb"
server_deb="$build_dir/orvenna-server_1.0.0_amd64.deb"
[ -f "$program_deb" ] && [ -f "$server_deb" ] || fail "cpack made no orvenna and orvenna-server packages"

for deb in "$program_deb" "$server_deb"; do
    lintian --fail-on error --suppress-tags no-manual-page "$deb" || fail "lintian reports errors on $(basename "$deb")"
done

root="$scratch/root"
dpkg-deb -x "$program_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
unit="$root/lib/systemd/system/orvenna-server.service"
env_file="$root/etc/orvenna/server.env"
[ -f "$unit" ] && [ -f "$env_file" ] && [ -f "$root/usr/share/applications/orvenna.desktop" ] \
    && [ -f "$root/usr/share/icons/hicolor/512x512/apps/orvenna.png" ] || fail "a shipped file is missing"
grep -q '^MimeType=x-scheme-handler/io.supabase.orvenna;' "$root/usr/share/applications/orvenna.desktop" \
    || fail "the desktop entry does not open sign-in links"
dpkg-deb -I "$server_deb" conffiles | grep -qx /etc/orvenna/server.env || fail "server.env is not a conffile"
for directive in 'User=orvenna' 'StateDirectory=orvenna' 'EnvironmentFile=-/etc/orvenna/server.env' \
    'ProtectSystem=strict' 'NoNewPrivileges=true' 'PrivateTmp=true' 'Restart=on-failure'; do
    grep -qx "$directive" "$unit" || fail "the unit lacks $directive"
done

# Every setting the server reads from its environment is in the settings file, commented.
for name in $("$root/usr/bin/orvenna-server" --help | grep -o 'ORVENNA_[A-Z_]*' | sort -u); do
    grep -q "^#$name=" "$env_file" || fail "server.env does not name $name"
done
! grep -q '^[A-Z]' "$env_file" || fail "server.env sets a value instead of leaving the default"

# The unit's directives, checked against this machine's systemd with the binary it names.
if command -v systemd-analyze >/dev/null; then
    mkdir -p "$scratch/unit"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$scratch/unit/orvenna-server.service"
    systemd-analyze verify "$scratch/unit/orvenna-server.service" || fail "systemd-analyze refuses the unit"
fi

# The installed server, with the shipped settings and what the unit itself sets.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$scratch/state" "$scratch/home"
(
    set -a
    # shellcheck source=/dev/null
    . "$env_file"
    set +a
    export ORVENNA_DATA_DIR="$scratch/state" ORVENNA_LISTEN="127.0.0.1:$port" ORVENNA_EMAIL_CONFIRMATION=off
    exec "$root/usr/bin/orvenna-server"
) >"$out_dir/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    grep -q 'listening on' "$out_dir/server.log" && break
    sleep 0.1
done
grep -q 'listening on' "$out_dir/server.log" || fail "the installed server did not start: $(cat "$out_dir/server.log")"
key=$(cat "$scratch/state/publishable_key")
curl -sf "http://127.0.0.1:$port/.well-known/orvenna" | grep -q "\"publishable_key\":\"$key\"" \
    || fail "the installed server does not describe itself"

# The installed program (its library from the scratch root, through its run path) is
# given the address alone: it asks the server for the key, stores both and opens on it.
# Its user name is its own, so a program the user runs meanwhile is not the one it
# hands over to as a second instance.
HOME="$scratch/home" USER=orvenna-package-test XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/Orvenna" --server "http://127.0.0.1:$port" >"$out_dir/program.log" 2>&1 &
program_pid=$!
settings="$scratch/home/.config/Orvenna/Orvenna.conf"
for _ in $(seq 1 150); do
    grep -q "publishable_key=$key" "$settings" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended: $(cat "$out_dir/program.log")"
    sleep 0.2
done
grep -q "url=http://127.0.0.1:$port" "$settings" && grep -q "publishable_key=$key" "$settings" \
    || fail "the installed program did not store its server"
echo "packages: built, lintian clean, installed server and program connected"
