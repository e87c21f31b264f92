#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop gets from
# it: every file in its place, a valid launcher and metainfo, a manual page
# without groff warnings, the command line answered without a display
# (--version, --help naming every settings key the program reads and every
# section, --list, bad lines), every key with its entry in the manual page,
# the bash completion, and the launcher starting the program in the user's
# configuration folder.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A blank in the prefix has to survive the quoting of the launcher's Exec line.
prefix="$work/pre fix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

program="$prefix/bin/brakmo-terminal"
desktop="$prefix/share/applications/brakmo-terminal.desktop"
metainfo="$prefix/share/metainfo/io.github.brakmo.terminal.metainfo.xml"
manual="$prefix/share/man/man1/brakmo-terminal.1"
completion="$prefix/share/bash-completion/completions/brakmo-terminal"
for file in "$program" "$desktop" "$metainfo" "$manual" "$completion" \
  "$prefix/share/icons/hicolor/scalable/apps/brakmo-terminal.svg" \
  "$prefix/share/icons/hicolor/32x32/apps/brakmo-terminal.png"; do
  [ -f "$file" ] || fail "not installed: ${file#"$prefix/"}"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
warnings="$(groff -man -ww -z "$manual" 2>&1)"
[ -z "$warnings" ] || fail "groff: $warnings"
grep -q "Brakmo Terminal $version" "$manual" || fail "manual page without version $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo without release $version"

# The options answer before the program needs a display.
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
out="$("${headless[@]}" "$program" --version)" || fail "--version exit status $?"
[ "$out" = "brakmo-terminal $version" ] || fail "--version printed: $out"
out="$("${headless[@]}" "$program" ignored --help)" || fail "--help exit status $?"
for text in "vellix.ini" "[PORTS]" "socat"; do
  grep -qF -- "$text" <<<"$out" || fail "--help does not name $text"
done
help="$out"
# Every key the settings code reads from [SETTINGS] is named by --help and has
# its entry in the manual page's SETTINGS; every section is named by --help.
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
keys="$(grep -rhoE '(GetPrivateProfile(Int|String)A\((kSection|"SETTINGS"), |FlagKey\()"[A-Z0-9]+"' \
  "$source_dir/app" "$source_dir/settings" "$source_dir/transfer" | grep -oE '[A-Z0-9]+"$' |
  tr -d '"' | sort -u)"
[ -n "$keys" ] || fail "no settings keys found in the sources"
for key in $keys; do
  grep -qw -- "$key" <<<"$help" || fail "--help does not name the settings key $key"
  grep -q "^\.BR $key \"" "$manual" || fail "manual page without the settings key $key"
done
for section in $(grep -rhoE 'k[A-Za-z]*Section\[\] = "[A-Z]+"' "$source_dir"/{app,settings,transfer} |
  grep -oE '[A-Z]+"$' | tr -d '"' | sort -u); do
  grep -qF -- "[$section]" <<<"$help" || fail "--help does not name the section [$section]"
done
if [ -w /dev/full ] && "${headless[@]}" "$program" --help >/dev/full 2>/dev/null; then
  fail "--help reports success when its text cannot be written"
fi

# A bad line: the problem and the usage line on stderr, nothing on stdout,
# status 2, and no display needed. Each line with a text its error names.
while IFS='|' read -r line names; do
  status=0
  # shellcheck disable=SC2086  # the words of the line
  "${headless[@]}" "$program" $line >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "'$line': exit status $status, not 2"
  [ -s "$work/out" ] && fail "'$line' printed on stdout: $(cat "$work/out")"
  mapfile -t err <"$work/err"
  if [ "${#err[@]}" -ne 2 ] || [[ ${err[0]} != "brakmo-terminal: "*"$names"* ]] ||
    [[ ${err[1]} != "Usage: brakmo-terminal [options] [DEVICE]"* ]]; then
    fail "'$line' printed on stderr: $(cat "$work/err")"
  fi
done <<'LINES'
-b fast|'fast'
-d 9|'9'
-p x|'x'
--bogus|'--bogus'
-b|-b
/dev/ttyS0 COM3|'COM3'
LINES

# --list: one device a line, its path first, in four columns.
out="$("${headless[@]}" "$program" --list 2>/dev/null)" || fail "--list exit status $?"
devices="$(awk '{ print $1 }' <<<"$out")"
if [ -n "$out" ] && awk 'NF < 4 || $1 !~ /^\/dev\// { bad = 1 } END { exit !bad }' <<<"$out"; then
  fail "--list printed: $out"
fi

# The completion as bash-completion loads it: the offers for the last word of
# a line, one a line.
offers() {
  "${headless[@]}" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    read -r _ _ function _ <<<"$(complete -p brakmo-terminal)"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
options="$(offers "$program" -)"
for option in $(grep -oE -- '^ +(-[A-Za-z], )?--[a-z]+' <<<"$help" | grep -oE -- '-[-A-Za-z]+'); do
  grep -qx -- "$option" <<<"$options" || fail "the completion does not offer $option"
done
[ "$(offers "$program" -b 9600 --parity "" | tr '\n' ' ')" = "none even odd mark space " ] ||
  fail "the completion offers for --parity: $(offers "$program" -b 9600 --parity "")"
for device in $devices; do
  grep -qx -- "$device" <<<"$(offers "$program" "")" || fail "the completion does not offer $device"
done
grep -qx -- "$prefix" <<<"$(offers "$program" -c "$work/pre")" ||
  fail "the completion does not offer files for -c: $(offers "$program" -c "$work/pre")"

# The launcher as a desktop runs it, with a stand-in for the program that
# records the folder it was started in.
cat >"$program" <<EOF
#!/bin/sh
pwd >"$work/started-in"
EOF
mkdir -p "$work/home"
launch() {  # XDG_CONFIG_HOME value ("-" for unset), expected folder
  rm -f "$work/started-in"
  local config=(env HOME="$work/home" XDG_CONFIG_HOME="$1")
  [ "$1" = "-" ] && config=(env -u XDG_CONFIG_HOME HOME="$work/home")
  "${config[@]}" gio launch "$desktop" || fail "gio launch with XDG_CONFIG_HOME=$1"
  local deadline=$((SECONDS + 20))
  while [ ! -s "$work/started-in" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  local got
  got="$(cat "$work/started-in" 2>/dev/null || true)"
  [ "$got" = "$2" ] || fail "XDG_CONFIG_HOME=$1: started in '$got', not '$2'"
}
launch - "$work/home/.config/brakmo-terminal"
launch "" "$work/home/.config/brakmo-terminal"
launch "$work/my config" "$work/my config/brakmo-terminal"

[ "$failures" -eq 0 ] || exit 1
echo "install checks passed"
