/*
 * Adds a script to HTML as it is served, stamped with the build number given by the caller. In the
 * browser, the script opens the event stream from that number. A reload event closes the stream
 * and reloads the page; a failed event fills an overlay that is created once and reused.
 */
#include "serve/reload_script.h"

namespace prsloom {
namespace {

// The page asks for the events after the build it came from, so a build that
// ends between serving the page and opening the stream still reloads it.
constexpr std::string_view ScriptHead = "<script data-prsloom-serve>(function(){var v=";
// The stream's path repeats EventsPath, so change both together. Setting textContent shows the
// report as plain text, never as markup.
constexpr std::string_view ScriptBody =
    R"(;var id="prsloom-serve-overlay";)"
    R"(function show(t){var d=document.getElementById(id);if(!d){d=document.createElement("div");)"
    R"(d.id=id;d.setAttribute("role","alert");d.setAttribute("style","position:fixed;inset:0;)"
    R"(z-index:2147483647;margin:0;padding:2em;overflow:auto;background:rgba(32,0,0,.96);)"
    R"(color:#fff;font:15px/1.5 monospace;white-space:pre-wrap");)"
    R"(document.documentElement.appendChild(d);}d.textContent="prsloom-serve: the build failed\n\n"+t;})"
    R"(var s=new EventSource("/__prsloom/events?after="+v);)"
    R"(s.addEventListener("reload",function(){s.close();location.reload();});)"
    R"(s.addEventListener("failed",function(e){show(e.data);});})();</script>)";

bool IsBodyEnd(std::string_view page, size_t at) {
  constexpr std::string_view Tag = "</body";
  if (page.size() - at < Tag.size()) return false;
  for (size_t i = 0; i < Tag.size(); ++i) {
    char c = page[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Tag[i]) return false;
  }
  return true;
}

}  // namespace

std::string ReloadScript(uint64_t version) {
  std::string script(ScriptHead);
  script += std::to_string(version);
  script += ScriptBody;
  return script;
}

std::string WithReloadScript(std::string_view page, uint64_t version) {
  size_t at = page.size();
  // Testing i before the decrement lets the unsigned index reach 0 and stop; an empty page skips
  // the loop. Without a match, `at` stays at the page's size and the last substr is empty.
  for (size_t i = page.size(); i-- > 0;) {
    if (page[i] == '<' && IsBodyEnd(page, i)) {
      at = i;
      break;
    }
  }
  std::string served(page.substr(0, at));
  served += ReloadScript(version);
  served += page.substr(at);
  return served;
}

}  // namespace prsloom
