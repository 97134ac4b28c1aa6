#!/usr/bin/env bash
# Takes screenshots of the program shell and the shared controls under Xvfb
# for a person to look at:
#   tests/ui/screenshots.sh [output folder] [build folder]
# Writes window.png (the running KestrovaVPN, captured from the X screen),
# and shell.png, popup.png, controls.png (rendered by Qt's grab).
set -euo pipefail
cd "$(dirname "$0")/../.."

out=$(realpath -m "${1:-build/screenshots}")
build=$(realpath -m "${2:-build}")
mkdir -p "$out"
for tool in Xvfb import identify xwininfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb imagemagick x11-utils)" >&2; exit 1; }
done
[ -x "$build/bin/KestrovaVPN" ] || { echo "build KestrovaVPN first ($build/bin/KestrovaVPN)" >&2; exit 1; }
[ -x "$build/tests/bin/screenshot_scenes" ] || { echo "build screenshot_scenes first" >&2; exit 1; }

display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# Waits until the command succeeds, for at most $1 seconds.
wait_for() {
  local deadline=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

export DISPLAY="$display" QT_QPA_PLATFORM=xcb KESTROVA_BUNDLE_DIR="$build/share/kestrova-vpn"
wait_for 10 xwininfo -root || { echo "Xvfb did not start" >&2; exit 1; }

# A private home so the run leaves no settings behind.
home=$(mktemp -d)
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"

"$build/bin/KestrovaVPN" >"$out/KestrovaVPN.log" 2>&1 &
app=$!
if wait_for 20 sh -c 'xwininfo -root -tree | grep -q "\"KestrovaVPN\""'; then
  # Mapped is not yet painted: wait until the capture shows more than one colour.
  wait_for 10 sh -c "import -window root '$out/window.png' && [ \"\$(identify -format %k '$out/window.png')\" -gt 1 ]" || true
  echo "wrote $out/window.png"
else
  echo "KestrovaVPN did not show its window; see $out/KestrovaVPN.log" >&2
  exit 1
fi
kill "$app"; wait "$app" 2>/dev/null || true; app=""

"$build/tests/bin/screenshot_scenes" "$out"
rm -rf "$home"
