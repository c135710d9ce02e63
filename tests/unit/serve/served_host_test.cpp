/*
 * Checks which Host values IsServedHost accepts for a given bind address and port. The table runs
 * with port 8437, and one more check covers the default port of HTTP.
 */
#include "serve/served_host.h"

#include <gtest/gtest.h>

namespace prsloom {
namespace {

struct HostCase {
  const char* why;
  const char* host;
  const char* bind;
  bool served;
};

// On a wildcard bind any literal address may be one of this machine's, so literals pass. Names
// other than localhost do not: a name of any site can be made to resolve to this machine.
const HostCase HostCases[] = {
    {"the loopback address", "127.0.0.1:8437", "127.0.0.1", true},
    {"localhost, any case", "LocalHost:8437", "127.0.0.1", true},
    {"IPv6 loopback", "[::1]:8437", "::1", true},
    {"the bound address", "192.168.1.5:8437", "192.168.1.5", true},
    {"the bound IPv6 address", "[fe80::1]:8437", "fe80::1", true},
    {"another address", "192.168.1.6:8437", "192.168.1.5", false},
    {"any literal on a wildcard", "10.0.0.7:8437", "0.0.0.0", true},
    {"any IPv6 literal on a wildcard", "[2001:db8::1]:8437", "::", true},
    {"no name on a wildcard", "attacker.example:8437", "0.0.0.0", false},
    {"a name", "attacker.example:8437", "127.0.0.1", false},
    {"a name ending in an address", "attacker.127.0.0.1:8437", "127.0.0.1", false},
    {"an address inside a name", "127.0.0.1.attacker.example:8437", "127.0.0.1", false},
    {"another port", "127.0.0.1:8438", "127.0.0.1", false},
    {"no port, not 80", "127.0.0.1", "127.0.0.1", false},
    {"a port that is no number", "127.0.0.1:84x7", "127.0.0.1", false},
    {"an empty port", "localhost:", "127.0.0.1", false},
    {"user info", "127.0.0.1:8437@attacker.example", "127.0.0.1", false},
};

TEST(IsServedHost, Cases) {
  for (const HostCase& c : HostCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.served, IsServedHost(c.host, c.bind, 8437));
  }
  // Clients leave out port 80, so a Host without a port means 80; the table refuses the same form
  // for 8437.
  EXPECT_TRUE(IsServedHost("localhost", "127.0.0.1", 80));
}

}  // namespace
}  // namespace prsloom
