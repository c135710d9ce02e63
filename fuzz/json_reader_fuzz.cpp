// The JSON reader on any bytes: see doc_reader_check.h for what is checked.
#include <cstddef>
#include <cstdint>

#include "doc_reader_check.h"
#include "formats/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prsloom::CheckDocReader(prsloom::ReadJson, data, size);
  return 0;
}
