// Pages written whole or not at all: over an old page only the bytes that
// differ, and a page whose write fails is left empty, never partly written.
#ifndef PRSLOOM_TEXT_PAGE_WRITE_H_
#define PRSLOOM_TEXT_PAGE_WRITE_H_

#include <string>
#include <string_view>

#include "text/disk.h"

namespace prsloom {

// Writes all of `bytes`. When the write fails, the file is truncated to empty
// before the run stops, so no page is ever left partly written. Over an old
// page, the bytes it holds already are left as they are, and so is the file
// when they are all the same.
void WriteAll(OpenFile& file, std::string_view bytes);

// WriteAll of a page given in pieces, without joining them: the pieces are
// written in turn, and over an old page the comparison goes on from one to
// the next. EndPieces then cuts off what the old page held past them.
void WritePiece(OpenFile& file, std::string_view bytes);
void EndPieces(OpenFile& file);

// As WritePiece for a piece of a page written while the page is still being
// made: from the first piece on, any reading of that file, under whatever
// name, finds it empty until EndPieces.
void WriteEarlyPiece(OpenFile& file, std::string_view bytes);

// Forgets the pieces written so far: the page is written from its start again.
void RestartPieces(OpenFile& file);

// Empties a page whose bytes could not all be written and stops the run with
// `report`, so that no page is ever left partly written.
[[noreturn]] void EmptyPageAndStop(OpenFile& file, const std::string& report);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_PAGE_WRITE_H_
