/*
 * Builds the script element and finds its place in a page, once for a page held in memory and once
 * for a file read in blocks. Both searches walk backwards from the end and stop at the first
 * match, which is therefore the last in the page, and both leave the comparison to IsBodyEnd. When
 * nothing matches, the place stays at the page's size, so the script is appended.
 */
#include "serve/reload_script.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace prsloom {
namespace {

// The page asks for the events after the build it came from, so a build that
// ends between serving the page and opening the stream still reloads it.
constexpr std::string_view ScriptHead = "<script data-prsloom-serve>(function(){var v=";
// Starts with the semicolon that ends the assignment left open in ScriptHead, so the version's
// digits must stand directly between the two. The error goes in through textContent, so markup
// inside it is shown as text.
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

constexpr std::string_view Tag = "</body";

// `at` must not exceed the page's size, or the subtraction wraps. Only the prefix is compared, so
// "</BODY >" matches as well.
bool IsBodyEnd(std::string_view page, size_t at) {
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

bool FindScriptPlace(int fd, uint64_t size, uint64_t* at, size_t block) {
  *at = size;
  // Each window keeps the first bytes of the one after it, so that a tag
  // across the line between two is seen whole.
  std::string window;
  uint64_t end = size;
  while (end > 0) {
    // `block` must be above zero, or `end` would never move down.
    uint64_t start = end - std::min<uint64_t>(end, block);
    size_t length = static_cast<size_t>(end - start);
    // Five bytes are enough, since a six-byte tag that starts in this block reaches at most five
    // beyond it. With 20000 bytes and blocks of 16384, the windows start at 3616 and then at 0,
    // the second one ending with bytes 3616 to 3620.
    size_t carried = std::min(window.size(), Tag.size() - 1);
    std::string next(length + carried, '\0');
    std::copy(window.begin(), window.begin() + static_cast<long>(carried), next.begin() + static_cast<long>(length));
    for (size_t have = 0; have < length;) {
      ssize_t got = pread(fd, next.data() + have, length - have, static_cast<off_t>(start + have));
      if (got < 0 && errno == EINTR) continue;
      // Zero means that the file is now shorter than `size`, which counts as a failed read.
      if (got <= 0) return false;
      have += static_cast<size_t>(got);
    }
    window = std::move(next);
    // Only starts within this block are tried; those in the carried bytes were tried in the round
    // before.
    for (size_t i = length; i-- > 0;) {
      if (window[i] == '<' && IsBodyEnd(window, i)) {
        *at = start + i;
        return true;
      }
    }
    end = start;
  }
  return true;
}

}  // namespace prsloom
