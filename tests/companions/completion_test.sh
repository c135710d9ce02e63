#!/usr/bin/env bash
# completion_test.sh BASH_COMPLETION ZSH_COMPLETION: asks the bash completion
# for the words of a few command lines in a folder of build scripts and checks
# the answers; checks the zsh completion's syntax when zsh is there.
set -eu
bash_completion=$(realpath "$1") zsh_completion=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir 'my site' 'my site/parts'
: >all.mak; : >'my site/blog.mak'; : >'my site/page.tpl'; : >notes.txt

# shellcheck source=/dev/null
source "$bash_completion"
failed=0
# Completes the last of the words "$2"... (as the shell passes them, quoting
# kept) and compares the sorted answers, one a line, with "$1".
expect() {
  local want=$1
  shift
  COMP_WORDS=(prsloom "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _prsloom prsloom "${COMP_WORDS[COMP_CWORD]}" prsloom 2>/dev/null || true  # as bash runs it: without set -e
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    printf 'for "%s"\nwant:\n%s\ngot:\n%s\n' "$*" "$want" "$got"
    failed=1
  fi
}
expect $'/\\?\n/c0\n/c1\n/c2\n/l' /
expect $'-c0\n-c1\n-c2' -c
expect '/l' /c1 /l
expect '' /x
expect '' /c0x
expect $'all.mak\nmy site' ''
expect 'my site' my
expect $'my site/blog.mak\nmy site/parts' 'my\ site/'
expect 'all.mak' /c2 a
[ "$failed" -eq 0 ]

if command -v zsh >/dev/null 2>&1; then
  zsh -n "$zsh_completion"
fi
