#include "pages/template.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "run/progress_log.h"
#include "text/disk.h"
#include "vars/expand_text.h"

namespace prsloom {

namespace {

// True when `text` holds a "^" or a "~". Both are looked for a window at a
// time, so that the second search finds the bytes still in the cache.
bool HoldsMarker(std::string_view text) {
  constexpr std::size_t Window = std::size_t{16} << 10;
  for (std::size_t at = 0; at < text.size(); at += Window) {
    const std::size_t left = text.size() - at;
    const std::size_t length = left < Window ? left : Window;
    if (std::memchr(text.data() + at, '^', length) != nullptr ||
        std::memchr(text.data() + at, '~', length) != nullptr) {
      return true;
    }
  }
  return false;
}

// A large template is read this many bytes at a time, each piece searched for
// markers at once, while it is still in the cache.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;

// Reads the open `file`, known to hold `size` bytes, into a string that can
// become the page, closes it, and says whether the text holds a marker.
std::string ReadPageTemplate(OpenFile& file, std::uint64_t size, bool& holdsMarker) {
  if (size == 0) {  // a size not known: read on to the end
    std::string contents = ReadWholeFile(file, 0);
    holdsMarker = HoldsMarker(contents);
    return contents;
  }
  std::string contents;
  contents.reserve(static_cast<std::size_t>(size));
  AdviseHugePages(contents.data(), contents.capacity());  // before the bytes are touched
  contents.resize(static_cast<std::size_t>(size));
  holdsMarker = false;
  std::size_t used = 0;
  while (used < contents.size()) {
    const std::size_t left = contents.size() - used;
    const std::size_t got =
        ReadSome(file, contents.data() + used, left < ReadPiece ? left : ReadPiece);
    if (got == 0) break;  // the file was cut short meanwhile
    if (!holdsMarker) holdsMarker = HoldsMarker({contents.data() + used, got});
    used += got;
  }
  contents.resize(used);
  Close(file);
  return contents;
}

}  // namespace

void ProcessTemplateInto(const std::string& templateName, std::string& out) {
  BeginOperation("Processing ", templateName);
  // The existence test opens the file and gives its size, in two calls.
  OpenFile file;
  std::uint64_t size = 0;
  if (!OpenRegularFile(templateName, file, size))
    StopWithError(StopKind::FileNotFound, "File not found: " + templateName, templateName);
  NoteInputFile(templateName);
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open.
  if (out.empty() && out.capacity() < size) {
    // Nothing in `out` to keep: the text is read into a string that can
    // become the result as it stands when there is nothing to expand.
    bool holdsMarker = false;
    std::string contents = ReadPageTemplate(file, size, holdsMarker);
    if (!holdsMarker) {
      out.swap(contents);
    } else {
      // Room for the expansion to grow by half and some more without
      // moving, which costs nothing while the room is not used; a large
      // page fills it with few page faults.
      out.reserve(contents.size() + contents.size() / 2 + 4096);
      AdviseHugePages(out.data(), out.capacity());
      ExpandTextInto(templateName, contents, out);
    }
  } else {
    const FileBytes contents = ReadWholeFileBytes(file, size);
    const std::string_view text = contents.View();
    if (out.capacity() - out.size() < text.size()) out.reserve(out.size() + text.size());
    ExpandTextInto(templateName, text, out);
  }
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
