// Warnings on standard error, while explanations are on, about the silent
// traps of a file: a byte-order mark, UTF-16, CR line ends, an empty last
// list entry, blanks around a name, <pre> squeezed by compression.
#ifndef PRSLOOM_TEXT_FILE_WARNINGS_H_
#define PRSLOOM_TEXT_FILE_WARNINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prsloom {

// Warns, once per file, about what the file `name` that the operation at the
// current depth has just opened starts or ends with.
void WarnAboutFile(const std::string& name);

// Warns, once per file, about a definition name that begins or ends with a
// blank; the name starts at `line` and `column` of `varFile`.
void WarnAboutName(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                   std::string_view name);

// Warns, once per run, that compression squeezes the indentation inside the
// <pre> of the page `page` (empty: standard output), of which `text` is a
// piece; before it, the page had `linesBefore` line ends and `columnBefore`
// bytes after the last one.
void WarnAboutCompressedPre(const std::string& page, std::string_view text, std::size_t linesBefore,
                            std::size_t columnBefore);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_FILE_WARNINGS_H_
