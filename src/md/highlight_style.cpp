// The style sheet of the classes that HighlightCode writes, the same whether
// or not the program was built with the highlighting library.
#include "md/highlight.h"

namespace prsloom {

// Each selector starts at "pre code", so a code span in running text matches none of these rules.
// The sheet is a constant and depends on no option; a class without a rule here gets no colour
// from it.
std::string HighlightStyleSheet() {
  // The adjacent literals join into one string, so the line ends must stand inside them. The rule
  // for variables is cut over two literals: its closing brace comes from the second.
  return "/* Code highlighted by prsloom-md: one class per kind of token. */\n"
         "pre code .hl-keyword, pre code .hl-preproc { color: #0033b3; font-weight: bold; }\n"
         "pre code .hl-type, pre code .hl-classname, pre code .hl-usertype { color: #00627a; }\n"
         "pre code .hl-string, pre code .hl-regexp, pre code .hl-value { color: #067d17; }\n"
         "pre code .hl-specialchar { color: #0037a6; }\n"
         "pre code .hl-comment { color: #8c8c8c; font-style: italic; }\n"
         "pre code .hl-todo { color: #8c8c8c; font-weight: bold; }\n"
         "pre code .hl-number, pre code .hl-atom { color: #1750eb; }\n"
         "pre code .hl-function, pre code .hl-predef_func { color: #00627a; font-weight: bold; }\n"
         "pre code .hl-variable, pre code .hl-predef_var, pre code .hl-property { color: #871094; "
         "}\n"
         "pre code .hl-symbol, pre code .hl-cbracket { color: #5c3d00; }\n"
         "pre code .hl-label, pre code .hl-selector { color: #9e880d; }\n"
         "pre code .hl-url, pre code .hl-path { color: #0033b3; text-decoration: underline; }\n"
         "pre code .hl-oldfile { color: #a31515; background: #ffebe9; }\n"
         "pre code .hl-newfile { color: #116329; background: #e6ffec; }\n"
         "pre code .hl-difflines { color: #6639ba; }\n";
}

}  // namespace prsloom
