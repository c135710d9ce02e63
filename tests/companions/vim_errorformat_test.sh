#!/usr/bin/env bash
# vim_errorformat_test.sh PLUGIN LOG EXPECTED: loads the Vim compiler plugin
# with ":compiler prsloom", reads LOG as an error file and compares every valid
# quickfix entry, as "file|line|text", with EXPECTED. Exit 77 (skipped) without
# a Vim that runs scripts, except in CI (CI=true), where it fails.
set -eu
plugin=$1 log=$2 expected=$3
source "$(dirname "$0")/needs_tool.sh"
needs_tool "vim with +eval" sh -c "vim --version | grep -q '+eval'"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime/compiler"
cp "$plugin" "$work/runtime/compiler/prsloom.vim"
cat >"$work/check.vim" <<'VIM'
execute 'set runtimepath^=' . fnameescape($RUNTIME)
compiler prsloom
if &l:errorformat ==# &g:errorformat || &l:makeprg !=# 'prsloom'
  call writefile(['the plugin set no local errorformat and makeprg'], $OUT)
  qall!
endif
execute 'cgetfile ' . fnameescape($LOG)
let lines = []
for entry in getqflist()
  if entry.valid
    call add(lines, bufname(entry.bufnr) . '|' . entry.lnum . '|' . strtrans(entry.text))
  endif
endfor
call writefile(lines, $OUT)
qall!
VIM
RUNTIME=$work/runtime LOG=$log OUT=$work/got vim -u NONE -i NONE -N -es -S "$work/check.vim" </dev/null
diff -u "$expected" "$work/got"
