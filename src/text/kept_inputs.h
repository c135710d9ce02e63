// Small input files kept in memory from their second reading to the end of
// the run, so that a template or script used for every page is read twice and
// not once a page. What the run writes itself is forgotten as it is written: a
// page written over a kept file, under any of its names, is read anew. A
// change that another process makes during the run is seen by the next run;
// until then the run goes on with the bytes it read, the file's old ones.
#ifndef PRSLOOM_TEXT_KEPT_INPUTS_H_
#define PRSLOOM_TEXT_KEPT_INPUTS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/disk.h"

namespace prsloom {

// The bytes of a kept file; they stay valid for whoever holds them, even
// once the file is forgotten.
using KeptBytes = std::shared_ptr<const std::string>;

// The bytes kept of `name`, as given, or none.
KeptBytes FindKept(const std::string& name);

// Keeps `bytes` as the whole of `name`, which is the file `identity`. Declines
// a file at its first reading (it is only noted then), files of unknown
// identity, the files that standard output or standard error write to, and
// any file once the kept bytes have reached their limit.
void Keep(const std::string& name, const FileIdentity& identity, std::string_view bytes);

// True when `identity` is the file that standard output or standard error
// writes to.
bool IsStandardStream(const FileIdentity& identity);

// Forgets what is kept of `name`.
void ForgetKept(const std::string& name);

// The run is writing the file `identity`: forgets every name kept for it, or
// everything when the identity is unknown.
void ForgetKeptFile(const FileIdentity& identity);

// Forgets everything, and which files were read: a new run reads every file
// afresh.
void ForgetAllKept();

// How many times a file was kept, in the whole process: a page made anew
// tests its identity only when files were kept while it was being made.
std::uint64_t KeptCount();

// Kept bytes are at most this many in all.
constexpr std::size_t KeptBytesLimit = std::size_t{2} << 20;

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_KEPT_INPUTS_H_
