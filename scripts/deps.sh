#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building and running the
# terminal need; with --test also what the tests, benchmarks, fuzzing and the
# checks of the installed files need; with --bench what the benchmarks and
# their side-by-side runs need (picocom and lrzsz are the programs they are
# measured against). Uses sudo when not run as root.
set -euo pipefail
# The window is laid out for two faces, which the program names: Liberation
# Mono (fonts-liberation) on the screen, DejaVu Sans (fonts-dejavu-core) in the
# labels, buttons and status bar; the latter is also fontconfig's sans-serif,
# the face of menus and dialogs where no desktop chooses one.
# liblua5.4-dev runs the scripts.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libvterm-dev liblua5.4-dev
          fonts-liberation fonts-dejavu-core)
if [ "${1:-}" = "--bench" ]; then
  # picocom, and lrzsz over a socat cable, are what the report measures against;
  # ser2net stands in front of a pseudo-terminal for the network-port run;
  # the idle run focuses the window (xdotool) on an X server of its own (xvfb).
  packages+=(libbenchmark-dev picocom lrzsz socat ser2net xvfb xdotool)
fi
if [ "${1:-}" = "--test" ]; then
  # xvfb, xdotool, imagemagick (import) and xclip serve the tests on a real X
  # server; lrzsz is the far end of the transfer tests; python3-pyte is the
  # independent emulator the recorded sessions are checked against; ser2net
  # is the far end of the network-port tests; bash-completion loads the
  # installed completion in the install test.
  packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev socat lrzsz python3-pyte
             desktop-file-utils appstream groff-base libglib2.0-bin xvfb xdotool imagemagick
             xclip ser2net bash-completion)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
