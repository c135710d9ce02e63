// prsloom-serve [--port N] [--root DIR] [--open PAGE] [--bind ADDRESS] [--quiet]
// [--out DIR [--static DIR] [--clean]] [prsloom arguments...]: builds the site
// with prsloom, serves it over HTTP on the loopback address, and after every
// change to an input builds it again and tells the open pages to reload (or to
// show why the build failed).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/file_read.h"
#include "serve/http_server.h"
#include "serve/live_state.h"
#include "serve/serve_options.h"
#include "serve/site_handler.h"
#include "site_watch/child_process.h"
#include "site_watch/companion_options.h"
#include "site_watch/image_step.h"
#include "site_watch/log_inputs.h"
#include "site_watch/rebuild_loop.h"
#include "site_watch/site_build.h"
#include "site_watch/stop_signals.h"

extern char** environ;

namespace {

using namespace prsloom;

constexpr int SettleMs = 30;
constexpr int MaxSettleMs = 500;

// A write to a client that has gone must fail, not end the server.
bool IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// Each connection holds a descriptor: allow as many as the system lets us.
void RaiseOpenFileLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void Say(const std::string& text) { WriteLine(STDOUT_FILENO, "prsloom-serve: " + text); }
void Complain(const std::string& text) { WriteLine(STDERR_FILENO, "prsloom-serve: " + text); }

// The host part of the URLs: a wildcard address is reached through loopback.
std::string UrlHost(const std::string& bind) {
  if (bind == "0.0.0.0") return "127.0.0.1";
  if (bind == "::" || bind == "[::]") return "::1";
  if (bind.size() > 2 && bind.front() == '[' && bind.back() == ']')
    return bind.substr(1, bind.size() - 2);
  return bind;
}

// Opens `url` with the desktop's browser, without waiting for it.
void OpenInBrowser(const std::string& url) {
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()),
                             nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    Complain("cannot open a browser (xdg-open is missing); open " + url);
    return;
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

int Serve(const ServeOptions& options, const std::string& root) {
  LiveState live;
  HttpSettings http;
  http.Address = options.Bind;
  http.Port = options.Port;
  SiteConfig site = OpenSite(root, options.Bind, options.Dotfiles);
  RequestHandler handler = [&](const HttpRequest& request) {
    return AnswerRequest(request, site, CurrentVersion(&live));
  };
  EventFeed feed = [&](EventCursor* cursor, std::chrono::milliseconds wait, std::string* event) {
    return NextEvent(&live, cursor, wait, event);
  };
  std::string error;
  bool inUse = false;
  HttpService* service = StartHttpService(http, handler, feed, &error, &inUse);
  if (service == nullptr) {
    if (inUse && options.Port != 0)
      Complain("port " + std::to_string(options.Port) + " is in use; choose another with --port N");
    else
      Complain("cannot listen on " + options.Bind + " port " + std::to_string(options.Port) + ": " +
               error);
    return 1;
  }
  if (options.BindGiven && !IsLoopback(options.Bind))
    Complain("warning: listening on " + options.Bind +
             ", so other machines may reach this server and every file under " + root);

  SiteBuildSettings settings = RebuildSettings(options.Common, options.PrsloomArgs);
  if (!options.Common.ImageWidths.empty())
    AddImageStep(options.Common.ImageWidths, "prsloom-serve", &settings);
  // The first line of the output is the page's URL: the log is not shown,
  // and a failure shows its line and explanation.
  settings.EchoLog = false;
  settings.Explain = true;
  RebuildLoop loop;
  loop.Program = "prsloom-serve";
  loop.Quiet = options.Common.Quiet;
  loop.SettleMs = SettleMs;
  loop.MaxSettleMs = MaxSettleMs;
  loop.Built = [&](const SiteBuild& build, const std::string& changed, long long ms) {
    PublishBuild(&live, build.Ok, build.Report);
    if (build.Ok)
      Say(changed + " changed; built again in " + std::to_string(ms) +
          " ms; the open pages reload");
  };
  SiteInputs inputs;
  SiteBuild build = BuildSite(settings, &inputs);
  PublishBuild(&live, build.Ok, build.Report);

  std::string first = options.Open;
  if (first.empty()) {
    std::vector<std::string> pages = PagesMade(build.Log);
    if (!pages.empty()) first = pages.front();
  }
  std::string url = PageUrl(UrlHost(options.Bind), ServicePort(service), root, first);
  WriteLine(STDOUT_FILENO, url);
  ReportBuild(loop, settings, build);
  if (!options.Open.empty()) OpenInBrowser(url);

  int status = WatchAndRebuild(loop, settings, &inputs, &build);
  StopLive(&live);
  StopChildren();
  StopHttpService(service);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ServeOptions options;
  std::string why = ParseServeOptions({argv + 1, argv + argc}, &options);
  if (!why.empty()) {
    Complain(why + " (see prsloom-serve --help)");
    return 2;
  }
  if (options.Common.Help) {
    WriteLine(STDOUT_FILENO, ServeUsage);
    return 0;
  }
  if (options.Common.Version) {
    WriteLine(STDOUT_FILENO, VersionLine("prsloom-serve"));
    return 0;
  }
  char* real = realpath(options.Root.c_str(), nullptr);
  if (real == nullptr) {
    Complain("cannot serve " + options.Root + ": " + strerror(errno));
    return 1;
  }
  std::string root(real);
  free(real);
  if (KindOfPath(root) != PathKind::Folder) {
    Complain("cannot serve " + options.Root + ": Not a directory");
    return 1;
  }
  if (!InstallStopSignals(true) || !IgnoreBrokenPipes()) {
    Complain("cannot set up the signals");
    return 1;
  }
  RaiseOpenFileLimit();
  return Serve(options, root);
}
