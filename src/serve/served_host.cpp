#include "serve/served_host.h"

#include <arpa/inet.h>

#include "base/ascii_text.h"

namespace prsloom {
namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The host part of a Host header, lower-cased, and its port (0 when none is
// given, -1 when it is no number).
std::string HostPart(std::string_view host, int* port) {
  *port = 0;
  size_t colon = host.rfind(':');
  size_t bracket = host.rfind(']');
  // A colon inside the brackets of an IPv6 address is no port's.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    std::string_view portText = host.substr(colon + 1);
    *port = IsDigits(portText) && portText.size() <= 5 ? std::stoi(std::string(portText)) : -1;
    host = host.substr(0, colon);
  }
  std::string lower;
  for (char c : host) lower += LowerAsciiByte(c);
  return lower;
}

// An address literal: 1.2.3.4, or [::1] in brackets.
bool IsAddressLiteral(const std::string& name) {
  unsigned char bytes[16];
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    return inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), bytes) == 1;
  return inet_pton(AF_INET, name.c_str(), bytes) == 1;
}

// The form that a Host header gives `bind` in: IPv6 in brackets, lower case.
std::string HostFormOf(const std::string& bind) {
  std::string lower;
  for (char c : bind) lower += LowerAsciiByte(c);
  if (lower.find(':') != std::string::npos && lower[0] != '[') return "[" + lower + "]";
  return lower;
}

}  // namespace

bool IsServedHost(std::string_view host, const std::string& bind, int port) {
  int givenPort = 0;
  std::string name = HostPart(host, &givenPort);
  if (givenPort != port && !(givenPort == 0 && port == 80)) return false;
  if (name == "127.0.0.1" || name == "localhost" || name == "[::1]") return true;
  std::string bound = HostFormOf(bind);
  if (bound == "0.0.0.0" || bound == "[::]") return IsAddressLiteral(name);
  return !name.empty() && name == bound;
}

}  // namespace prsloom
