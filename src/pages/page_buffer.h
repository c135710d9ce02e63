// The page being made, passed explicitly to the expansions that make it: its
// text, the holes in it, its filters, and where its finished pieces go. A
// large page is sent in pieces while it is made, so that it never has to fit
// in memory; the page file is left as a page made whole would leave it.
#ifndef PRSLOOM_PAGES_PAGE_BUFFER_H_
#define PRSLOOM_PAGES_PAGE_BUFFER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pages/output_filters.h"
#include "pages/page_holes.h"
#include "text/disk.h"
#include "text/scratch_file.h"

namespace prsloom {

struct PageBuffer {
  const std::string* Name = nullptr;  // the output name, for warnings
  std::string Text;                   // what is made of the page and not sent yet
  // Byte 0 of Text is byte Sent of the page: the bytes before it are sent,
  // and no expansion may copy them again.
  std::size_t Sent = 0;
  // Text reaching this size sends a piece: RunState::PagePiece beyond what
  // could not be sent the last time.
  std::size_t SendAt = 0;
  std::vector<PageHole> Holes;  // in Text, in the order of their places
  bool TakesHoles = false;      // unfiltered: a large value stays in its file
  bool Filtered = false;
  PageFilter Filter;         // when Filtered
  OpenFile* File = nullptr;  // the page's file; null: standard output
  // While explanations are on: the line ends among the filtered bytes sent,
  // and the bytes sent since the last one, for the places that warnings name.
  std::size_t LinesSent = 0;
  std::size_t LineBytesSent = 0;
  // For standard output, the pieces sent wait here, since the log goes there
  // too; none where the system refused one, and they wait in Text then.
  std::shared_ptr<ScratchFile> Held;
};

// A page named `name` (which must outlive it) for `file` (null: standard
// output), with the filters chosen.
void StartPage(PageBuffer& page, const std::string& name, OpenFile* file, unsigned level,
               bool lowerTags);

// Sends the first `upTo` bytes of the page's text, filtered, and drops them;
// for standard output they wait in a scratch file. Where the system gives no
// scratch file, nothing is sent and the page is held whole from then on.
void SendPiece(PageBuffer& page, std::size_t upTo);

// Forgets all of the page that was made: it is made again from its start.
void RestartPage(PageBuffer& page);

// Writes the rest of the page, filtered, after the pieces sent, and ends it.
void FinishPage(PageBuffer& page);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_PAGE_BUFFER_H_
