#!/usr/bin/env bash
# Installs what is missing, builds, and starts the terminal in the current
# directory (its settings file vellix.ini is read from there).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" brakmo-terminal
exec "$here/build/brakmo-terminal"
