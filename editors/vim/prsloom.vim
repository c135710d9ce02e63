" Vim compiler plugin for prsloom: ":compiler prsloom" then ":make [args]"
" runs prsloom and lists its error lines in the quickfix window. Install as
" compiler/prsloom.vim in a folder of 'runtimepath'.
" The log indents lines by blanks and ends them with CR LF; these patterns
" take both, and a name may hold blanks.
if exists('current_compiler')
  finish
endif
let current_compiler = 'prsloom'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=prsloom

" Each pattern looks ahead at the whole line, so that the line, less its
" indentation and CR, is the message too. A file name that ends the line is
" taken up to a CR in one pattern and to the end in the next.
let s:formats = [
      \ '%\s%#%\%%(Error in %f on line %l%\)%\@=%m%\r%\@<!%\r%\=',
      \ '%\s%#%f: %\%%(Undeclared var (%\)%\@=%m%\r%\@<!%\r%\=',
      \ '%\s%#%\%%(File not found: %f' . "\r" . '%\)%\@=%m%\r%\@<!%\r',
      \ '%\s%#%\%%(%m%\)%\@=File not found: %f',
      \ '%-G%.%#',
      \ ]
execute 'CompilerSet errorformat=' . escape(join(s:formats, ','), ' \|"')
unlet s:formats

let &cpo = s:cpo_save
unlet s:cpo_save
