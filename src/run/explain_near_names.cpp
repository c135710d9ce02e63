// Names near a name that was not found: the same but for letter case,
// blanks or a byte-order mark at an end, a final dot, or a small misspelling.
#include "text/explanation.h"
#include "run/explain_parts.h"
#include "text/string_ops.h"
#include "text/visible_text.h"

namespace prsloom {

namespace {

// `name` without byte-order marks and blanks at either end.
std::string_view Trimmed(std::string_view name) {
  for (bool changed = true; changed;) {
    changed = false;
    if (name.substr(0, 3) == Bom) {
      name.remove_prefix(3);
      changed = true;
    }
    if (!name.empty() && IsBlank(name.front())) {
      name.remove_prefix(1);
      changed = true;
    }
    if (name.size() >= 3 && name.substr(name.size() - 3) == Bom) {
      name.remove_suffix(3);
      changed = true;
    }
    if (!name.empty() && IsBlank(name.back())) {
      name.remove_suffix(1);
      changed = true;
    }
  }
  return name;
}

}  // namespace

std::string NearReason(std::string_view wanted, std::string_view have) {
  if (wanted == have) return "";
  if (EqualIgnoringAsciiCase(wanted, have)) return "differs in letter case";
  const std::string_view a = Trimmed(wanted);
  const std::string_view b = Trimmed(have);
  if (EqualIgnoringAsciiCase(a, b)) {
    const bool bomA = wanted.find(Bom) != std::string_view::npos;
    const bool bomB = have.find(Bom) != std::string_view::npos;
    if (bomA) return "yours holds a byte-order mark";
    if (bomB) return "that one holds a byte-order mark";
    return a.size() + (wanted.size() - a.size()) > have.size() ? "yours has a blank at an end"
                                                               : "that one has a blank at an end";
  }
  std::string_view dotless = wanted;
  while (!dotless.empty() && (dotless.back() == '.' || IsBlank(dotless.back())))
    dotless.remove_suffix(1);
  if (dotless != wanted && EqualIgnoringAsciiCase(dotless, have))
    return "yours ends with a dot or blank";
  if (a.size() >= 3 && b.size() >= 3 && a.size() <= 40 && b.size() <= 40) {
    const std::size_t limit = a.size() >= 8 ? 2 : 1;
    if (EditDistance(a, b, limit) <= limit) return "a small difference in spelling";
  }
  return "";
}

}  // namespace prsloom
