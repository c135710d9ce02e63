# bash completion for prsloom and PrsLoom: the options after "/" or "-", and
# build scripts (*.mak) and folders otherwise. An argument that starts with
# "/" or "-" is always an option, so a path from the root is never offered.

_prsloom() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $cur in
    /* | -*)
      local prefix=${cur:0:1} option
      # "?" is quoted so that the shell does not take /? for a pattern.
      for option in '\?' c0 c1 c2 l; do
        if [[ "$prefix${option#\\}" == "$cur"* ]]; then COMPREPLY+=("$prefix$option"); fi
      done
      ;;
    *)
      if declare -F _filedir >/dev/null; then
        _filedir mak
      else
        # Without bash-completion: drop the quoting of the word, then
        # list folders and build scripts.
        compopt -o filenames 2>/dev/null || true
        local word=${cur//\\/} IFS=$'\n'
        word=${word#[\"\']}
        COMPREPLY=($(compgen -d -- "$word") $(compgen -f -X '!*.mak' -- "$word"))
      fi
      ;;
  esac
}

complete -F _prsloom prsloom PrsLoom prsloom-watch
