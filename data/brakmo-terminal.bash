# bash completion for brakmo-terminal: the options, their values, the files
# they take, and for DEVICE the serial devices present (as `--list` prints
# them) or any path.

_brakmo_terminal() {
  local cur prev words cword split values
  _init_completion -s || return

  case $prev in
    -b | --baudrate) values="1200 2400 4800 9600 19200 38400 57600 115200 230400 460800 921600
      1000000 1500000 2000000 3000000" ;;
    -d | --databits) values="5 6 7 8" ;;
    -p | --parity) values="none even odd mark space" ;;
    -s | --stopbits) values="1 2" ;;
    -f | --flow) values="none hard soft" ;;
    -e | --enter) values="cr lf crlf" ;;
    -m | --mode) values="text ansi xterm" ;;
    -c | --settings | --capture | --log)
      _filedir
      return
      ;;
    --script)
      _filedir lua
      return
      ;;
    -l | --list | -h | --help | -V | --version) return ;;
  esac
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
    return
  fi
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-b --baudrate -d --databits -p --parity -s --stopbits -f --flow
      -e --enter -m --mode --capture --log -c --settings --script --headless --quiet -l --list
      -h --help -V --version" \
      -- "$cur"))
    return
  fi

  # The program being completed lists what its device picker would show.
  COMPREPLY=($(compgen -W "$("$1" --list 2>/dev/null | awk '{ print $1 }')" -- "$cur"))
  [[ $cur == [/.~]* ]] && _filedir
}
complete -F _brakmo_terminal brakmo-terminal
