#include "pages/output_filters.h"

#include <cstring>

namespace prsloom {

namespace {

bool IsCompressibleSpace(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Compression at level 1, or at level 2 with `JoinLines`, and with
// `LowerTags` the lowering of tag names, in one pass over `size` bytes from
// `from` to `to`, which may be `from` itself; returns the number of bytes
// kept. A blank is dropped exactly when the byte kept before it is a blank,
// CR or LF (at level 2 after CR and LF became blanks); the first byte is
// always kept. Each byte kept goes through the steps of LowercaseTags at once:
// lowering changes no blank, CR or LF, so the same bytes are kept as when the
// filters run one after the other.
template <bool JoinLines, bool LowerTags>
std::size_t FilterBytes(PageFilterState& state, const char* from, std::size_t size, char* to) {
  std::size_t kept = 0;
  char last = state.Last;
  bool inTag = state.InTag;
  for (std::size_t i = 0; i < size; ++i) {
    char c = from[i];
    if constexpr (JoinLines) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    if (c == ' ' && IsCompressibleSpace(last)) continue;
    last = c;
    if constexpr (LowerTags) {
      if (inTag) {
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c + ('a' - 'A'));
        } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
          inTag = false;
        }
      } else if (c == '<') {
        inTag = true;
      }
    }
    to[kept++] = c;
  }
  state.Last = last;
  state.InTag = inTag;
  return kept;
}

// Lowers the run of letters and "/" from `at` on; returns where it ended:
// at the byte that ended it, or at `end`.
char* LowerRun(char* at, char* const end) {
  for (; at < end; ++at) {
    const char c = *at;
    if (c >= 'A' && c <= 'Z') {
      *at = static_cast<char>(c + ('a' - 'A'));
    } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
      break;
    }
  }
  return at;
}

// LowercaseTags over the piece from `at` to `end`. Only the run after a "<"
// changes, so the scan leaps from one "<" to the next; a run that reaches the
// piece's end goes on in the next piece.
void LowerTagsInPiece(bool& inTag, char* at, char* const end) {
  if (inTag) {
    at = LowerRun(at, end);
    if (at == end) return;
    ++at;  // the byte that ended the run is not looked at as a "<"
    inTag = false;
  }
  while ((at = static_cast<char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))) !=
         nullptr) {
    at = LowerRun(at + 1, end);
    if (at == end) {
      inTag = true;
      return;
    }
    ++at;
  }
}

// LowerTagsInPiece from `size` bytes at `from` into `to`, another buffer:
// the plain runs are copied whole, and a run after a "<" lowered as it is copied.
void LowerTagsCopying(bool& inTag, const char* from, std::size_t size, char* to) {
  const char* const end = from + size;
  while (from < end) {
    if (!inTag) {
      const void* open = std::memchr(from, '<', static_cast<std::size_t>(end - from));
      const char* const stop = open != nullptr ? static_cast<const char*>(open) + 1 : end;
      std::memcpy(to, from, static_cast<std::size_t>(stop - from));
      to += stop - from;
      from = stop;
      if (open == nullptr) return;
      inTag = true;
    }
    for (; from < end; ++from) {
      char c = *from;
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + ('a' - 'A'));
      } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
        break;
      }
      *to++ = c;
    }
    if (from == end) return;
    *to++ = *from++;  // the byte that ended the run is not looked at as a "<"
    inTag = false;
  }
}

// FilterPiece from `size` bytes at `from` into `to`, which is `from` itself
// or another buffer of at least `size` bytes; returns the number kept.
std::size_t FilterInto(PageFilterState& state, const char* from, std::size_t size, char* to) {
  if (state.Level == 0) {
    if (!state.LowerTags) {
      if (to != from) std::memcpy(to, from, size);
    } else if (to == from) {
      LowerTagsInPiece(state.InTag, to, to + size);
    } else {
      LowerTagsCopying(state.InTag, from, size, to);
    }
    return size;
  }
  if (state.Level >= 2) {
    return state.LowerTags ? FilterBytes<true, true>(state, from, size, to)
                           : FilterBytes<true, false>(state, from, size, to);
  }
  return state.LowerTags ? FilterBytes<false, true>(state, from, size, to)
                         : FilterBytes<false, false>(state, from, size, to);
}

}  // namespace

void CompressText(std::string& text, unsigned level) { ApplyOutputFilters(text, level, false); }

void LowercaseTags(std::string& text) {
  bool inTag = false;
  LowerTagsInPiece(inTag, text.data(), text.data() + text.size());
}

std::size_t FilterPiece(PageFilterState& state, char* bytes, std::size_t size) {
  return FilterInto(state, bytes, size, bytes);
}

void RestartFilter(PageFilter& filter, std::size_t from) {
  filter.State = PageFilterState{filter.State.Level, filter.State.LowerTags};
  filter.Done = from;
  filter.Streaming = true;
}

void AppendFiltered(PageFilter& filter, std::string& text, const char* bytes, std::size_t size) {
  // The bytes are copied whole and filtered in place, while the copy is still
  // in the cache: a copy of the whole is the fastest way in.
  const std::size_t start = text.size();
  text.append(bytes, size);
  text.resize(start + FilterInto(filter.State, text.data() + start, size, text.data() + start));
  filter.Done = text.size();
}

void ApplyOutputFilters(std::string& text, unsigned level, bool lowerTags) {
  PageFilterState state{level, lowerTags};
  text.resize(FilterPiece(state, text.data(), text.size()));
}

}  // namespace prsloom
