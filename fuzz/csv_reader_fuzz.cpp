// CSV data files: any bytes are read or refused with a reason, never a
// crash; a file read gives rows of as many fields as its header has names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "md/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  prsloom::DocNode list;
  prsloom::DocError error;
  if (!prsloom::ReadCsv(text, list, error)) {
    if (error.Message.empty()) {
      std::fprintf(stderr, "csv: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  for (const prsloom::DocNode& row : list.Items) {
    if (row.Members.size() != list.Items.front().Members.size()) {
      std::fprintf(stderr, "csv: rows of different widths\n");
      std::abort();
    }
  }
  return 0;
}
