// The end of each kind is looked for once past every start, and kept while
// it lies ahead, so a text of many starts and no end costs one pass.
#include "site/template_tags.h"

namespace prsloom {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The byte after the opening of a tag and its blanks starts what a template holds.
bool StartsTagBody(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '$' ||
         c == '/' || c == '-' || c == '"' || c == '\'';
}

struct Kind {
  std::string_view Open;
  std::string_view Close;
  size_t Next = 0;  // where Close was last found at or after a start, or npos
  bool Looked = false;
};

}  // namespace

std::vector<TemplateTag> FindTemplateTags(std::string_view text) {
  std::vector<TemplateTag> tags;
  // The longer openings first: "{{<" is a shortcode, not "{{" before "<".
  Kind kinds[] = {{"{{<", ">}}"}, {"{{%", "%}}"}, {"{%", "%}"}, {"{{", "}}"}};
  size_t at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    bool found = false;
    for (Kind& kind : kinds) {
      if (text.substr(at, kind.Open.size()) != kind.Open) continue;
      size_t body = at + kind.Open.size();
      while (body < text.size() && IsBlank(text[body])) ++body;
      const bool shortcode = kind.Open.size() == 3;
      if (body >= text.size() || (!shortcode && !StartsTagBody(text[body]))) break;
      if (!kind.Looked || (kind.Next != std::string_view::npos && kind.Next < body)) {
        kind.Next = text.find(kind.Close, body);
        kind.Looked = true;
      }
      if (kind.Next == std::string_view::npos) break;
      const size_t end = kind.Next + kind.Close.size();
      TemplateTag tag;
      tag.Offset = at;
      if (end - at <= MaxTemplateTagShown) {
        tag.Text = text.substr(at, end - at);
      } else {
        tag.Text = text.substr(at, MaxTemplateTagShown - 3);
        tag.Text += "...";
      }
      tags.push_back(std::move(tag));
      at = end;
      found = true;
      break;
    }
    if (!found) ++at;
  }
  return tags;
}

}  // namespace prsloom
