// TeX rendered to HTML at build time by Debian's KaTeX: one node process for
// the whole run, started by StartKatex and asked for one formula at a time
// over a socket, from any thread.
#ifndef PRSLOOM_MD_KATEX_RENDER_H_
#define PRSLOOM_MD_KATEX_RENDER_H_

#include <string>
#include <string_view>

namespace prsloom {

// Starts the process unless it runs already and gives KaTeX's version.
// Stops the run with a report that says what to install when node or the
// katex module cannot be found.
std::string StartKatex();

struct KatexResult {
  bool Ok = false;
  std::string Html;   // when Ok
  std::string Error;  // KaTeX's message otherwise, one line
};

// Renders `tex` as inline or display math. A formula KaTeX refuses gives its
// message; a process that has died stops the run.
KatexResult RenderTex(std::string_view tex, bool display);

// Ends the process, if one was started, and waits for it.
void StopKatex();

}  // namespace prsloom

#endif  // PRSLOOM_MD_KATEX_RENDER_H_
