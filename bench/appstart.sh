#!/usr/bin/env bash
# The application's warm start as the user sees it: the time from starting Tintora to its editor
# window showing, and the resident memory of its processes (Tintora, its web renderers and the
# helper it opens) once the window is up. Each bundle given is started in turn, round after round,
# so that two builds compared in one run share the machine's load; prints each one's median.
#
#   xvfb-run -a bench/appstart.sh [-n ROUNDS] BUILD_DIR_OR_APP_BUNDLE...
#
# Runs in a temporary home with a stand-in host 12.0.1; the first start of each bundle (the first
# launch's backup and installs) is not counted. The helper stays up between starts, as it does for
# a user.
set -euo pipefail

rounds=5
if [ "${1:-}" = "-n" ]; then
  rounds=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [-n ROUNDS] BUILD_DIR_OR_APP_BUNDLE..." >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "appstart: no DISPLAY; run it under xvfb-run -a" >&2; exit 2; }
command -v xwininfo >/dev/null || { echo "appstart: xwininfo is needed" >&2; exit 2; }

apps=()
for arg in "$@"; do
  case $arg in
    *.app) apps+=("$(cd "$arg" && pwd)") ;;
    *) apps+=("$(cd "$arg" && pwd)/Tintora.app") ;;
  esac
  [ -x "${apps[-1]}/Contents/MacOS/Tintora" ] || { echo "appstart: no Tintora in ${apps[-1]}" >&2; exit 2; }
done
installer=$(dirname "${apps[0]}")/bin/standin-host-install
[ -x "$installer" ] || { echo "appstart: no $installer (give a build folder first)" >&2; exit 2; }

# The web engine refuses its sandbox to root, as in the containers this often runs in.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  # The helpers the starts opened, which outlive each start: those run from this run's folder.
  local helper
  for helper in $(pgrep -u "$(id -u)" -f "^$scratch/" || true); do kill "$helper" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Each bundle its own home, so each finds its own first launch already done.
# The helper is put in place beforehand: installing it asks the user first, which would hold the
# first start at an alert.
setup_home() {
  local home=$1 app=$2
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime" "$home/Applications"
  chmod 700 "$home/runtime"
  "$installer" 12.0.1 "$home/Applications" >/dev/null
  cp -a "$app/Contents/Resources/Tintora Helper.app" "$home/Applications/"
}

# The process and all of its descendants.
tree_of() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_of "$child"; done
}

rss_kib() {
  local total=0 pid kib
  for pid in "$@"; do
    kib=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}

# Starts a bundle, waits for its editor window; prints "milliseconds kibibytes".
start_once() {
  local app=$1 home=$2
  local begin end pid helpers
  begin=$(date +%s%N)
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime TINTORA_APPLICATIONS_DIR=$home/Applications QT_QPA_PLATFORM=xcb \
    "$app/Contents/MacOS/Tintora" >"$home/log" 2>&1 &
  pid=$!
  pids+=("$pid")
  until xwininfo -name "Logic Pro Tintora" 2>/dev/null | grep -q "IsViewable"; do
    kill -0 "$pid" 2>/dev/null || { echo "appstart: Tintora ended early:" >&2; cat "$home/log" >&2; exit 1; }
    if (($(date +%s%N) - begin > 120000000000)); then
      echo "appstart: no editor window after 2 minutes; its windows:" >&2
      xwininfo -root -tree | grep -F '"' >&2
      exit 1
    fi
    sleep 0.005
  done
  end=$(date +%s%N)
  sleep 1 # the renderers settle before their memory is read
  helpers=$(pgrep -u "$(id -u)" -f "^$home/Applications/Tintora Helper.app/" || true)
  echo "$(((end - begin) / 1000000)) $(rss_kib $(tree_of "$pid") $helpers)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

for i in "${!apps[@]}"; do
  setup_home "$scratch/home$i" "${apps[$i]}"
  start_once "${apps[$i]}" "$scratch/home$i" >/dev/null # the first launch
done
for ((round = 0; round < rounds; ++round)); do
  for i in "${!apps[@]}"; do
    start_once "${apps[$i]}" "$scratch/home$i" >>"$scratch/times$i"
  done
done
for i in "${!apps[@]}"; do
  printf '%s: editor window after %s ms, resident %s MiB (medians of %d)\n' "${apps[$i]}" \
    "$(cut -d' ' -f1 "$scratch/times$i" | median)" \
    "$(cut -d' ' -f2 "$scratch/times$i" | median | awk '{printf "%.0f", $1 / 1024}')" "$rounds"
done
