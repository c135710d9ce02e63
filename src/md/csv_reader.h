// Reads CSV data files (RFC 4180, by libcsv) into the tree that the other
// document readers give: a list with one map per row, keyed by the header
// row. The one unit that sees libcsv.
#ifndef PRSLOOM_MD_CSV_READER_H_
#define PRSLOOM_MD_CSV_READER_H_

#include <string_view>

#include "formats/doc_node.h"

namespace prsloom {

// Reads `text`: its first row names the columns, and every other row becomes
// a map of those names to its fields, each field a quoted scalar, with the
// row's last line. A UTF-8 byte order mark is dropped; CR LF and LF end
// rows. False, with `error` set, for a quote out of place, a header with an
// empty or repeated name, or a row with more or fewer fields than the header.
bool ReadCsv(std::string_view text, DocNode& out, DocError& error);

// False when this build has no CSV reader (libcsv was missing).
bool CsvReaderBuilt();

}  // namespace prsloom

#endif  // PRSLOOM_MD_CSV_READER_H_
