// The expansions under way, as RunState points at them: each scan with its
// stack of texts. vars/expand_text.cpp runs them; a stop records them.
#ifndef PRSLOOM_TEXT_SCAN_STACK_H_
#define PRSLOOM_TEXT_SCAN_STACK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct PageBuffer;

constexpr std::size_t NoVar = static_cast<std::size_t>(-1);

// One text being scanned: the text given, or the value of a variable that it
// (or a value it pulled in) refers to.
struct ScanFrame {
  std::string_view Text;
  std::size_t Next = 0;         // index of the next byte to scan
  std::size_t Var = NoVar;      // entry index whose value this is
  std::uint64_t SavedMark = 0;  // that entry's ExpandingIn before this frame
  bool FileName = false;        // the value names a template to insert when done
  std::size_t OutStart = 0;     // where in the output this text's expansion begins (OutAt)
  bool InFileName = false;      // a frame below expands a file name, which will be cut out
  bool ReadTemplates = false;   // a file reference was expanded within this text
  // Where the next "^" and the next "~" stand (the text's size when there is
  // none), found at or after some earlier Next; searched again once passed.
  std::size_t Caret = 0;
  std::size_t Tilde = 0;
};

// One expansion under way: its context file, the output it appends to, and
// its stack of texts, the innermost on top. Places in the output are counted
// from the start of the page when the output is a page's text, of which
// the first Page->Sent bytes are sent and gone.
struct Scan {
  const std::string& ContextFile;
  std::string& Out;
  PageBuffer* Page;  // the page whose text Out is, or null
  std::uint64_t Id;
  std::vector<ScanFrame> Stack;
  const Scan* Outer;  // the expansion that this one runs within, if any
  int Depth;          // the NestDepth it started at
};

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_SCAN_STACK_H_
