/*
 * Renders TeX through one child process of node, reached over a socket pair that serves as the
 * child's standard input and output. StartKatex spawns it and waits for its greeting, RenderTex
 * sends one request and reads one answer, and StopKatex ends the input and waits for the exit. All
 * three share one Katex object and hold its lock throughout, so requests and answers cannot mix
 * between threads. RenderTex needs a StartKatex before it; failures of the process leave as a
 * thrown MdStop.
 */
#include "md/katex_render.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "md/md_stop.h"

// Handed to the child, which is how the script gets to see PRSLOOM_KATEX.
extern char** environ;

namespace prsloom {

namespace {

// The script node runs: each request is "I LENGTH\n" or "D LENGTH\n" and the
// TeX, each answer "OK LENGTH\n" or "ERR LENGTH\n" and the HTML or message.
// The module is looked for where Debian puts it unless PRSLOOM_KATEX names one.
const char* const Script = R"JS(
let katex = null;
for (const name of [process.env.PRSLOOM_KATEX, 'katex', '/usr/share/nodejs/katex',
                    '/usr/lib/nodejs/katex']) {
  if (!name) continue;
  try { katex = require(name); break; } catch (e) {}
}
if (!katex) { process.stdout.write('NONE\n'); process.exit(3); }
process.stdout.write('KATEX ' + katex.version + '\n');
let chunks = [], held = 0;
process.stdin.on('data', (data) => {
  chunks.push(data); held += data.length;
  let buf = Buffer.concat(chunks, held);
  for (;;) {
    const nl = buf.indexOf(10);
    if (nl < 0) break;
    const head = buf.subarray(0, nl).toString().split(' ');
    const size = Number(head[1]);
    if (buf.length < nl + 1 + size) break;
    const tex = buf.subarray(nl + 1, nl + 1 + size).toString('utf8');
    buf = buf.subarray(nl + 1 + size);
    let kind = 'OK', out;
    try {
      out = katex.renderToString(tex, {displayMode: head[0] === 'D', throwOnError: true,
                                       strict: 'ignore', trust: false});
    } catch (e) {
      kind = 'ERR';
      out = String(e && e.message ? e.message : e).replace(/\s+/g, ' ');
    }
    const bytes = Buffer.from(out, 'utf8');
    process.stdout.write(kind + ' ' + bytes.length + '\n');
    process.stdout.write(bytes);
  }
  chunks = buf.length ? [Buffer.from(buf)] : []; held = buf.length;
});
process.stdin.on('end', () => process.exit(0));
)JS";

struct Katex {
  // Guards every field below; the helpers that take a Katex expect the caller to hold it.
  std::mutex Lock;
  // Above 0 from a successful spawn until the process has been waited for, otherwise -1.
  pid_t Pid = -1;
  int Socket = -1;
  std::string Version;
  std::string Held;  // read from the process and not yet taken
};

// Made at the first call, which C++ guarantees to happen once even when threads race for it.
Katex& TheKatex() {
  static Katex katex;
  return katex;
}

[[noreturn]] void StopWith(const std::string& why) {
  throw MdStop{"prsloom-md: --math katex: " + why};
}

// A send may take just part of the bytes, so the loop drops what went out and sends the rest.
// MSG_NOSIGNAL turns a write to a dead process into an error reported here, where a SIGPIPE would
// end the program.
void SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) StopWith(std::string("the katex process stopped taking formulas: ") +
                            std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Reads until `Held` has `size` bytes; false at the end of the stream.
bool Fill(Katex& katex, std::size_t size) {
  char block[4096];
  while (katex.Held.size() < size) {
    const ssize_t got = ::read(katex.Socket, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // One read can bring more than was asked for; the surplus stays in Held for the next taker.
    katex.Held.append(block, static_cast<std::size_t>(got));
  }
  return true;
}

// The next line the process writes, without its LF.
bool ReadLine(Katex& katex, std::string& line) {
  for (;;) {
    const std::size_t nl = katex.Held.find('\n');
    if (nl != std::string::npos) {
      line = katex.Held.substr(0, nl);
      katex.Held.erase(0, nl + 1);
      return true;
    }
    // Asks for one byte more than is held, so at least one new read happens before the search for
    // the LF is repeated.
    if (!Fill(katex, katex.Held.size() + 1)) return false;
  }
}

}  // namespace

std::string StartKatex() {
  Katex& katex = TheKatex();
  std::lock_guard<std::mutex> hold(katex.Lock);
  if (katex.Pid > 0) return katex.Version;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    StopWith(std::string("no socket for the katex process: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates at 0 and 1 lose the close-on-exec flag, while the original descriptors keep it
  // and vanish when node starts.
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
  char node[] = "node";
  char evaluate[] = "-e";
  std::string script = Script;
  char* argv[] = {node, evaluate, script.data(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
  // With the child's end closed here too, the child holds the last copy of it, so a read sees the
  // end of the stream once the process is gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  // posix_spawnp returns its error number instead of setting errno.
  if (failed != 0) {
    ::close(sockets[0]);
    StopWith("node cannot be started (" + std::string(std::strerror(failed)) +
             "): install nodejs and katex");
  }
  katex.Pid = pid;
  katex.Socket = sockets[0];
  std::string line;
  // Either the line "NONE" or an end of the stream without a greeting lands here. The process is
  // reaped and the fields reset before the throw, so a later call may try again.
  if (!ReadLine(katex, line) || line.rfind("KATEX ", 0) != 0) {
    ::close(katex.Socket);
    katex.Socket = -1;
    int status = 0;
    ::waitpid(katex.Pid, &status, 0);
    katex.Pid = -1;
    StopWith("node finds no katex module: install Debian's katex (or name one in PRSLOOM_KATEX)");
  }
  katex.Version = line.substr(6);
  return katex.Version;
}

KatexResult RenderTex(std::string_view tex, bool display) {
  Katex& katex = TheKatex();
  std::lock_guard<std::mutex> hold(katex.Lock);
  if (katex.Pid <= 0) StopWith("the katex process is not running");
  std::string request = display ? "D " : "I ";
  request += std::to_string(tex.size());
  request += '\n';
  request += tex;
  // Sending everything before reading is fine because the script answers a request after its last
  // byte has arrived.
  SendAll(katex.Socket, request);
  std::string head;
  if (!ReadLine(katex, head)) StopWith("the katex process ended before it answered");
  const std::size_t blank = head.find(' ');
  std::size_t size = 0;
  // Reads the length after the blank: "OK 12" gives 12. Without a blank the loop does not run, and
  // the check below stops the run.
  for (std::size_t i = blank == std::string::npos ? head.size() : blank + 1; i < head.size(); ++i) {
    if (head[i] < '0' || head[i] > '9') StopWith("the katex process answered \"" + head + "\"");
    size = size * 10 + static_cast<std::size_t>(head[i] - '0');
  }
  if (blank == std::string::npos || !Fill(katex, size)) {
    StopWith("the katex process ended in the middle of an answer");
  }
  KatexResult result;
  result.Ok = head.compare(0, blank, "OK") == 0;
  (result.Ok ? result.Html : result.Error) = katex.Held.substr(0, size);
  // Takes the answer out of Held, so that the next ReadLine begins at the next answer's head.
  katex.Held.erase(0, size);
  return result;
}

// Closing the socket must come before the wait: the end of its input is what makes the script
// exit. Without a started process this does nothing, and afterwards StartKatex can start a new
// one.
void StopKatex() {
  Katex& katex = TheKatex();
  std::lock_guard<std::mutex> hold(katex.Lock);
  if (katex.Pid <= 0) return;
  ::shutdown(katex.Socket, SHUT_WR);
  ::close(katex.Socket);
  katex.Socket = -1;
  int status = 0;
  while (::waitpid(katex.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  katex.Pid = -1;
  katex.Held.clear();
}

}  // namespace prsloom
