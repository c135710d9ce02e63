// Which Host headers name this server. A page of another site can send a
// request here under its own name, once that name is pointed at this machine
// (DNS rebinding); such requests are not answered.
#ifndef PRSLOOM_SERVE_SERVED_HOST_H_
#define PRSLOOM_SERVE_SERVED_HOST_H_

#include <string>
#include <string_view>

namespace prsloom {

// True when the Host header `host` names this server: 127.0.0.1, localhost or
// [::1], or the address `bind`, with `port` (no port: 80). A wildcard `bind`
// (0.0.0.0, ::) adds every address literal, never a name, which another
// site's page could point at this machine.
bool IsServedHost(std::string_view host, const std::string& bind, int port);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_SERVED_HOST_H_
