// The command line of prsloom-serve: its own options, and prsloom's
// arguments passed on as given.
#ifndef PRSLOOM_SERVE_SERVE_OPTIONS_H_
#define PRSLOOM_SERVE_SERVE_OPTIONS_H_

#include <string>
#include <vector>

#include "site_watch/companion_options.h"

namespace prsloom {

// A port that few other tools take (not 8000, 8080, 8888, 3000, 4000, 5000,
// 1313 or 8443, the usual picks of development servers).
inline constexpr int DefaultPort = 8437;

struct ServeOptions {
  int Port = DefaultPort;
  std::string Root = ".";
  bool RootGiven = false;
  std::string Open;  // the page to open in a browser, if any
  std::string Bind = "127.0.0.1";
  bool BindGiven = false;
  bool Dotfiles = false;    // serve names that begin with a dot
  CompanionOptions Common;  // --help, --version, --quiet and the site steps
  std::vector<std::string> PrsloomArgs;
};

// Parses the arguments (without the program's name) by the companions' one
// rule (ParseCompanionLine). Returns "" or the reason it failed.
std::string ParseServeOptions(const std::vector<std::string>& args, ServeOptions* options);

// True for an address that only this machine reaches (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& address);

// The URL of `page` (a name relative to the current folder) under the server:
// its path below `root` (a realpath), percent-encoded; "/" when it lies outside.
std::string PageUrl(const std::string& host, int port, const std::string& root,
                    const std::string& page);

inline constexpr const char* ServeUsage =
    "usage: prsloom-serve [--port N] [--root DIR] [--open PAGE] [--bind ADDRESS]\n"
    "                     [--dotfiles] [--quiet] [--out DIR [--static DIR] [--clean]\n"
    "                     [--images WIDTHS]]\n"
    "                     [--] [prsloom arguments...]\n"
    "Builds the site with prsloom, serves it on 127.0.0.1 and reloads the open pages\n"
    "after every rebuild. --quiet prints only the lines about rebuilds and failures;\n"
    "--out copies the files of --static DIR (default static) into the output folder\n"
    "DIR after each build, and --clean removes what the build no longer makes;\n"
    "--images 480,960 makes resized copies of the static images before each\n"
    "build, as prsloom-site build --images does.\n"
    "--dotfiles serves names that begin with a dot, which are otherwise not found.\n"
    "prsloom's own options (such as -c1) go after --. --help and --version print\n"
    "this and the version.";

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_SERVE_OPTIONS_H_
