#include "md/headings.h"

#include "base/html_escape.h"

namespace prsloom {

namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The length of the UTF-8 punctuation that starts `text`, or 0: U+00A1 to
// U+00BF but U+00AA, U+00B2, U+00B3, U+00B5, U+00B9, U+00BA (letters and
// digits), U+00D7, U+00F7, U+2000 to U+206F and U+3000 to U+303F.
std::size_t PunctuationLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0xA0 && byte(1) <= 0xBF) {
    const unsigned char low = byte(1);
    const bool letterOrDigit =
        low == 0xAA || low == 0xB2 || low == 0xB3 || low == 0xB5 || low == 0xB9 || low == 0xBA;
    return letterOrDigit ? 0 : 2;
  }
  if (text.size() >= 2 && byte(0) == 0xC3 && (byte(1) == 0x97 || byte(1) == 0xB7)) return 2;
  if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) >= 0x80 && byte(1) <= 0x81) return 3;
  if (text.size() >= 3 && byte(0) == 0xE3 && byte(1) == 0x80) return 3;
  return 0;
}

// The code point of the UTF-8 sequence that starts `text` and its length;
// length 0 for bytes that are no such sequence.
char32_t CodePointAt(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < length) {
    length = 0;
    return 0;
  }
  char32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    point = (point << 6) | (byte(i) & 0x3F);
  }
  return point;
}

// The length of the emoji or pictograph that starts `text`, or 0: GitHub
// drops them from a heading's id, with the joiners, variation selectors,
// skin tones and keycaps that build them.
std::size_t EmojiLength(std::string_view text) {
  std::size_t length = 0;
  const char32_t c = CodePointAt(text, length);
  const bool emoji = (c >= 0x1F000 && c <= 0x1FAFF) ||  // pictographs, emoticons, flags, tones
                     (c >= 0x2600 && c <= 0x27BF) ||    // symbols and dingbats
                     (c >= 0x2300 && c <= 0x23FF) ||    // watches, hourglasses, media keys
                     (c >= 0x2B00 && c <= 0x2BFF) ||    // stars, squares, arrows
                     (c >= 0x2190 && c <= 0x21FF) ||    // arrows
                     (c >= 0x25A0 && c <= 0x25FF) ||    // geometric shapes
                     (c >= 0xFE00 && c <= 0xFE0F) ||    // variation selectors
                     (c >= 0xE0020 && c <= 0xE007F) ||  // the tags of subdivision flags
                     c == 0x20E3;                       // the keycap
  return emoji ? length : 0;
}

}  // namespace

std::string SlugOf(std::string_view text) {
  std::string slug;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::size_t skip = EmojiLength(text.substr(i));
      if (skip == 0) skip = PunctuationLength(text.substr(i));
      if (skip == 0) slug += c;
      i += skip == 0 ? 1 : skip;
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (c == ' ') {
      slug += '-';
    } else if (IsWordByte(c)) {
      slug += c;
    }
    ++i;
  }
  return slug;
}

std::string UniqueId(const std::string& slug, TakenIds& taken) {
  std::string id = slug;
  if (taken.Ids.count(id) != 0) {
    // Counting on from the last number given to this slug keeps a page of
    // many equal headings linear.
    unsigned long& next = taken.Next[slug];
    do {
      id = slug + "-" + std::to_string(++next);
    } while (taken.Ids.count(id) != 0);
  }
  taken.Ids.insert(id);
  return id;
}

std::string TocHtml(const std::vector<TocEntry>& entries, int lowest, int highest) {
  std::vector<const TocEntry*> shown;
  for (const TocEntry& entry : entries) {
    if (entry.Level >= lowest && entry.Level <= highest) shown.push_back(&entry);
  }
  if (shown.size() < 2) return {};
  // One list per level open, each with its last item open; a deeper entry
  // opens a list inside that item, a shallower one closes down to its level.
  std::string html;
  std::vector<int> open;
  for (const TocEntry* entry : shown) {
    if (open.empty()) {
      html += "<ul>\n<li>";
      open.push_back(entry->Level);
    } else if (entry->Level > open.back()) {
      html += "\n<ul>\n<li>";
      open.push_back(entry->Level);
    } else {
      while (open.size() > 1 && entry->Level < open.back()) {
        html += "</li>\n</ul>\n";
        open.pop_back();
      }
      html += "</li>\n<li>";
    }
    html +=
        "<a href=\"#" + EscapeHtml(entry->Id, "'") + "\">" + EscapeHtml(entry->Text, "'") + "</a>";
  }
  for (std::size_t i = 0; i < open.size(); ++i) html += "</li>\n</ul>\n";
  return html;
}

}  // namespace prsloom
