// Helpers shared by the fuzz targets: a private temporary folder, files in it,
// and splitting one input into parts.
#ifndef PRSLOOM_FUZZ_FUZZ_SUPPORT_H_
#define PRSLOOM_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// Creates a new empty folder under TMPDIR (or /tmp) and returns its path.
std::string MakeTempFolder();

// Removes `path` and everything in it.
void RemoveTree(const std::string& path);

// Makes `path` the current folder; aborts when it cannot.
void EnterFolder(const std::string& path);

// The current folder. The harnesses enter their temporary folder only while
// a run lasts, since libFuzzer resolves corpus and artifact paths against
// the folder it was started in.
std::string CurrentFolder();

// Creates (or replaces) the file `name` holding exactly `bytes`; aborts on failure.
void PutFile(const std::string& name, std::string_view bytes);

// Splits `input` at every occurrence of `separator`, into at most `maxParts`
// parts (the last part keeps any further separators).
std::vector<std::string> SplitInput(std::string_view input, std::string_view separator,
                                    std::size_t maxParts);

}  // namespace prsloom

#endif  // PRSLOOM_FUZZ_FUZZ_SUPPORT_H_
