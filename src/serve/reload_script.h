// The script that prsloom-serve adds to every HTML page it serves, never to the
// file on disk: it listens for the server's events, reloads the page after a
// build, and shows an overlay with the error after a failed one.
#ifndef PRSLOOM_SERVE_RELOAD_SCRIPT_H_
#define PRSLOOM_SERVE_RELOAD_SCRIPT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prsloom {

// The path of the event stream that the script opens.
inline constexpr std::string_view EventsPath = "/__prsloom/events";

// The script element for a page served at build `version`.
std::string ReloadScript(uint64_t version);

// `page` with the script before its last "</body" (ASCII case ignored), or at
// the end when it has none.
std::string WithReloadScript(std::string_view page, uint64_t version);

// Where the script goes in the first `size` bytes of the file `fd`, by the
// same rule, read backwards from the end `block` bytes at a time, so that a
// page of any size needs no more memory than that. False when it cannot be read.
bool FindScriptPlace(int fd, uint64_t size, uint64_t* at, size_t block = 16 * 1024);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_RELOAD_SCRIPT_H_
