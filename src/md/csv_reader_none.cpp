// The CSV reader where libcsv was missing at build time.
#include "md/csv_reader.h"

namespace prsloom {

bool CsvReaderBuilt() { return false; }

bool ReadCsv(std::string_view, DocNode&, DocError& error) {
  error.Message = "CSV was left out of this build: libcsv-dev was missing";
  return false;
}

}  // namespace prsloom
