#!/usr/bin/env bash
# prsloom-md uses the Markdown and highlighting libraries through their
# interfaces: it defines no routine or object of cmark-gfm, Boost or
# source-highlight that could take the place of the library's own. The only
# such names it may hold are the weak copies of the inline code of
# boost::shared_ptr, which source-highlight's interface hands out and which
# every user of that header compiles.
set -euo pipefail
source "$(dirname "$0")/../companions/needs_tool.sh"
program=$1
needs_tool nm nm --version
needs_tool objdump objdump --version
libraries='(cmark|boost::|srchilite::)'
header_code='boost::detail::sp_counted_(base|impl)'
# nm: a defined global symbol that is not weak (T, D, B, R, ...).
strong=$(nm -C --defined-only "$program" | awk '$2 ~ /^[A-Z]$/ && $2 != "W" && $2 != "V"' |
  cut -d' ' -f3- | grep -E "^(typeinfo (name )?for |vtable for )?$libraries" || true)
# objdump: a symbol the program offers to the dynamic linker.
offered=$(objdump -T -C "$program" | grep -v '\*UND\*' | sed -n 's/^[0-9a-f]* \(.\).*  *Base  *//p' |
  grep -E "^(typeinfo (name )?for |vtable for )?$libraries" | grep -vE "$header_code" || true)
status=0
if [ -n "$strong" ]; then
  echo "prsloom-md defines symbols of the libraries:"; echo "$strong"; status=1
fi
if [ -n "$offered" ]; then
  echo "prsloom-md offers the dynamic linker symbols of the libraries:"; echo "$offered"; status=1
fi
[ $status = 0 ] && echo "no symbol of cmark-gfm, Boost or source-highlight defined or offered"
exit $status
