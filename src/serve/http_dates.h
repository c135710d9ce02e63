// The dates of HTTP headers (Last-Modified, If-Modified-Since): written in the
// one form that is sent, read in any of the three forms that clients send.
#ifndef PRSLOOM_SERVE_HTTP_DATES_H_
#define PRSLOOM_SERVE_HTTP_DATES_H_

#include <time.h>

#include <string>
#include <string_view>

namespace prsloom {

// "Sun, 06 Nov 1994 08:49:37 GMT" for `when`.
std::string HttpDate(time_t when);

// Reads an HTTP date in any of its three forms ("Sun, 06 Nov 1994 08:49:37
// GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994").
bool ParseHttpDate(std::string_view text, time_t* when);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_HTTP_DATES_H_
