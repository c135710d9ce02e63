/*
 * Runs one verb of the command line and turns its outcome into an exit status: 0 for success, 1
 * for work that failed, 2 for a wrong command line. RunSiteProgram sends serve and watch to
 * programs that replace this process, and has ParseOptions read the options of new, import, build
 * and check before their Run function is called. Those functions fill a settings struct, leave the
 * work to NewSite, ImportSite, BuildSite or CheckSite, and print what comes back. Results go to
 * standard output, complaints to standard error.
 */
#include "site/site_program.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "base/confined_tree.h"
#include "base/file_read.h"
#include "serve/serve_options.h"
#include "site_watch/image_step.h"
#include "site/own_address.h"
#include "site/site_check.h"
#include "site/site_import.h"
#include "site/site_new.h"
#include "site_watch/child_process.h"
#include "site_watch/companion_options.h"
#include "site_watch/site_build.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

// Stands before each complaint, and is also what VersionLine and the image step are given as the
// program's name.
constexpr const char* Me = "prsloom-site";

constexpr const char* Usage =
    "usage: prsloom-site VERB [options] [-- prsloom arguments]\n"
    "  new DIR [--blog]   make a starting site (the small site, or the blog) in a new\n"
    "                     or empty folder\n"
    "  import SRC DIR     make a blog in the new or empty folder DIR from the Jekyll\n"
    "                     or Hugo site in SRC, and report what came over\n"
    "  build              prsloom-md when the site has prsloom-md.args, then prsloom,\n"
    "                     then the files of static/ copied into the output folder\n"
    "      --out DIR        the output folder (default out)\n"
    "      --out-link       the output folder may be a symbolic link (a deploy\n"
    "                       folder): the folder it points to is written\n"
    "      --static DIR     the folder of files copied unchanged (default static)\n"
    "      --clean          remove the files of the output folder that the build did\n"
    "                       not make; --dry-run lists them instead\n"
    "      --verbose        show prsloom's log\n"
    "      --jobs N         run at most N prsloom processes at once when all.mak is\n"
    "                       made of parts (default: one per core); the pages and\n"
    "                       the log are the same for every N\n"
    "      --images WIDTHS  make copies of the PNG, JPEG and WebP files of the static\n"
    "                       folder this many pixels wide (480,960), and in WebP,\n"
    "                       once each; prsloom-md gives their images a srcset\n"
    "  check              report broken local links, missing anchors, template tags\n"
    "                     left in pages and pages written twice in the built output;\n"
    "                     --out DIR as for build\n"
    "      --orphans        also report pages that no other page links to\n"
    "      --external       also fetch every http and https address once, and report\n"
    "                       the dead ones; answers are kept a day in .prsloom-site-links\n"
    "      --offline        --external with the kept answers only: no network\n"
    "  serve              build, serve the output folder on 127.0.0.1 and rebuild\n"
    "                     on every change (prsloom-serve, with its options, and\n"
    "                     --images as for build)\n"
    "  watch              build and rebuild on every change (prsloom-watch, with\n"
    "                     its options, and --images as for build)\n"
    "--help and --version print this and the version.";

void Say(const std::string& text) { WriteLine(STDOUT_FILENO, text); }
// Puts the program's name in front. Text that names its own file and line, or a build's report, is
// written with WriteLine instead.
void Complain(const std::string& text) { WriteLine(STDERR_FILENO, std::string(Me) + ": " + text); }

// A usage error: status 2, as for every companion.
int Refuse(const std::string& why) {
  Complain(why + " (see prsloom-site --help)");
  return 2;
}

// One struct for the four verbs parsed here. A field that does not belong to the verb keeps its
// default, because ParseOptions refuses the option that would set it.
struct Options {
  CompanionOptions Common;
  bool Blog = false;
  bool DryRun = false;
  bool Verbose = false;
  bool Orphans = false;
  bool External = false;
  bool Offline = false;
  unsigned Jobs = 0;  // --jobs: 0 for one per core
  // For import two entries, the source first and the new folder second.
  std::vector<std::string> Operands;     // new's folder
  std::vector<std::string> PrsloomArgs;  // after "--"
};

// Parses the options of `verb`; returns "" or why they are wrong.
std::string ParseOptions(const std::string& verb, const std::vector<std::string>& args,
                         Options* options) {
  // The helpers get the address of `at`, so that an option whose value is the next argument can
  // move past it.
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    std::string why;
    std::string value;
    bool missing = false;
    if (arg == "--") {
      // What follows "--" is taken as it is, even if it looks like an option of this program. The
      // cast gives the iterator arithmetic a signed offset.
      options->PrsloomArgs.assign(args.begin() + static_cast<long>(at) + 1, args.end());
      break;
    }
    // Tried first and for each verb, as the verb is not passed. True means that the option was
    // recognised; a wrong value for it is told through `why`, so both have to be looked at.
    if (TakeCompanionOption(args, &at, &options->Common, &why)) {
      if (!why.empty()) return why;
    } else if (verb == "new" && arg == "--blog") {
      options->Blog = true;
    } else if (verb == "build" && arg == "--dry-run") {
      options->DryRun = true;
    } else if (verb == "build" && TakeImagesOption(args, &at, &options->Common, &why)) {
      if (!why.empty()) return why;
    } else if (verb == "build" && OptionValue(args, &at, "--jobs", &value, &missing)) {
      if (missing) return "--jobs needs a number, such as 4";
      // The order of the tests matters: stoul throws on an empty or non-numeric text, and both are
      // ruled out before it is called. Four digits at most also keep the value within range:
      // "12345" is refused for its length, "0000" for being zero.
      if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(value) == 0)
        return "--jobs takes a number from 1 to 9999, not \"" + value + "\"";
      options->Jobs = static_cast<unsigned>(std::stoul(value));
    } else if (verb == "build" && (arg == "--verbose" || arg == "-v")) {
      options->Verbose = true;
    } else if (verb == "check" && arg == "--orphans") {
      options->Orphans = true;
    } else if (verb == "check" && (arg == "--external" || arg == "--offline")) {
      // Offline is meaningful only with External, so --offline switches on both. The || keeps an
      // earlier --offline when --external comes after it.
      options->External = true;
      options->Offline = options->Offline || arg == "--offline";
    } else if ((verb == "new" || verb == "import") && !arg.empty() && arg[0] != '-') {
      // A folder whose name starts with a dash is not taken as an operand; it can be given as
      // "./-name".
      options->Operands.push_back(arg);
    } else if (!arg.empty() && arg[0] != '-') {
      // Reached by a bare word after build or check. An empty argument goes on to the last branch
      // and is named there as an unknown option.
      return "\"" + arg + "\": prsloom's arguments go after \"--\"";
    } else {
      return "unknown option \"" + arg + "\" for " + verb;
    }
  }
  if (options->Common.OutDir.empty()) options->Common.OutDir = "out";
  // The number of operands is not tested when help or the version is asked for, since
  // RunSiteProgram answers those before it runs the verb.
  if (verb == "new" && options->Operands.size() != 1 && !options->Common.Help &&
      !options->Common.Version)
    return "new needs one folder";
  if (verb == "import" && options->Operands.size() != 2 && !options->Common.Help &&
      !options->Common.Version)
    return "import needs the site's folder and a new folder";
  // Tested after the loop, so --dry-run and --clean may come in either order.
  if (options->DryRun && !options->Common.Clean) return "--dry-run goes with --clean";
  return std::string();
}

int RunNew(const Options& options) {
  // ParseOptions has made sure that there is exactly one operand.
  const std::string& folder = options.Operands[0];
  if (const Status made = NewSite(folder, options.Blog); !made.Ok()) {
    // A refused folder gets a sentence of its own, by error number; any other failure names the
    // file at which the writing stopped.
    if (made.Action != "take")
      Complain(made.Name + ": " + made.Reason);
    else if (made.Error == ENOTDIR)
      Complain(folder + " is a file, not a folder");
    else
      Complain(folder + " is not empty: a new site needs a new or empty folder");
    return 1;
  }
  Say(std::string("made ") + (options.Blog ? "a blog" : "a small site") + " in " + folder +
      "; build it with: cd " + folder + " && prsloom-site build");
  return 0;
}

int RunImport(const Options& options) {
  const ImportResult result = ImportSite(options.Operands[0], options.Operands[1]);
  // The report is printed before the outcome is looked at, so an incomplete import still shows
  // what came over.
  for (const std::string& line : result.Lines) Say(line);
  for (const std::string& problem : result.Problems) Complain(problem);
  if (!result.Ok) {
    // Lines stay empty when the import ended before its work began, which tells "nothing was
    // imported" from a blog that was made with problems.
    Complain(result.Lines.empty() ? "nothing was imported" : "the import is incomplete: see above");
    return 1;
  }
  Say("build it with: cd " + options.Operands[1] + " && prsloom-site build");
  return 0;
}

int RunBuild(const Options& options) {
  // Started before the programs are looked up, so the time in the summary covers the whole verb.
  const auto clock = std::chrono::steady_clock::now();
  SiteBuildSettings settings;
  // The first name is an environment variable that can point to another program, the second the
  // program's usual name.
  settings.Prsloom = FindProgram("PRSLOOM", "prsloom");
  settings.Markdown = FindProgram("PRSLOOM_MD", "prsloom-md");
  settings.Args = options.PrsloomArgs;
  settings.EchoLog = options.Verbose;
  settings.Explain = true;
  settings.Jobs = options.Jobs;
  ApplySiteSteps(options.Common, &settings);
  settings.DryRun = options.DryRun;
  if (!options.Common.ImageWidths.empty()) AddImageStep(options.Common.ImageWidths, Me, &settings);
  SiteInputs inputs;
  SiteBuild build = BuildSite(settings, &inputs);
  // Printed before the result is tested, so the steps are shown for a failed build too.
  for (const std::string& line : StepLines(settings, build)) Say(line);
  if (!build.Ok) {
    Complain("the build failed:");
    WriteLine(STDERR_FILENO, build.Report);
    return 1;
  }
  Say("built: " + SummaryLine(build, MillisecondsSince(clock)));
  return 0;
}

int RunCheck(const Options& options) {
  CheckSettings settings;
  settings.OutDir = options.Common.OutDir;
  settings.Orphans = options.Orphans;
  settings.External = options.External;
  settings.Offline = options.Offline;
  settings.Now = static_cast<long long>(time(nullptr));
  settings.Fetch.UserAgent = VersionLine(Me);  // "prsloom-site/VERSION"
  // Turns the first space of the version line into a slash: "prsloom-site 1.0" would become
  // "prsloom-site/1.0", the form of an HTTP user agent. This relies on VersionLine putting a space
  // after the name.
  settings.Fetch.UserAgent[settings.Fetch.UserAgent.find(' ')] = '/';
  // Without libcurl the check stops here, rather than passing with the external addresses unlooked
  // at.
  if (settings.External && !ExternalLinksBuilt()) {
    Complain("--external is left out: prsloom-site was built without libcurl");
    return 1;
  }
  if (KindOfPath(settings.OutDir) != PathKind::Folder) {
    Complain("the output folder " + settings.OutDir + " is not there: run prsloom-site build first");
    return 1;
  }
  // The log is read from the current folder, not from the output folder, so check has to be run
  // where the build was. It is required, as it is the source for finding pages written twice.
  Result<std::string> log = ReadFileBytes(SiteLogFile);
  if (!log.Ok()) {
    Complain(std::string("no ") + SiteLogFile + " here: run prsloom-site build first");
    return 1;
  }
  settings.Log = std::move(log.Value);
  // Where the site will be published, as its pages name it (the blog's site_url).
  if (const Result<std::string> values = ReadFileBytes("site.var"); values.Ok())
    settings.SiteAddress = SiteAddressOf(values.Value);
  // Unlike the log, site.var may be missing: SiteAddress then stays empty and the check still
  // runs.
  const CheckReport report = CheckSite(settings);
  for (const std::string& error : report.Errors) WriteLine(STDERR_FILENO, error);
  // Built once for both endings, as in "2 errors in 14 pages, 80 local links" and "checked: 14
  // pages, 80 local links, no error".
  std::string counts = std::to_string(report.Pages) + " pages, " +
                       std::to_string(report.Links) + " local links";
  if (settings.External) {
    // The kept and unchecked addresses are parts of the total, hence the brackets: "9 external
    // addresses (6 answered from the last day, 3 not checked offline)".
    counts += ", " + std::to_string(report.External) + " external addresses (" +
              std::to_string(report.Kept) + " answered from the last day";
    if (settings.Offline) counts += ", " + std::to_string(report.NotChecked) + " not checked offline";
    counts += ")";
  }
  if (!report.Errors.empty()) {
    Complain(std::to_string(report.Errors.size()) + (report.Errors.size() == 1 ? " error" : " errors") +
             " in " + counts);
    return 1;
  }
  Say("checked: " + counts + ", no error");
  return 0;
}

// Runs prsloom-serve or prsloom-watch in our place, with the site's steps
// before the options given.
int RunCompanion(const std::string& name, const char* envVar, const std::vector<std::string>& args) {
  const std::string program = FindProgram(envVar, name);
  std::vector<std::string> all = {program, "--out", "out"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not be changed or resized between here
  // and execvp. The nullptr after them marks the end of the list, as execvp requires.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // On success this does not return, since the new program takes over the process. The lines below
  // therefore run only when it could not be started, with errno telling why.
  execvp(program.c_str(), argv.data());
  Complain("cannot run " + program + ": " + strerror(errno));
  return 1;
}

// prsloom-serve in our place, serving the output folder at "/", as check
// reads it, never the site's sources. Its options are checked here first, so
// that a misspelt one stops before anything starts.
int RunServe(const std::vector<std::string>& args) {
  ServeOptions options;
  // The options are parsed here only to be checked and to learn the output folder; the arguments
  // themselves are passed on unchanged.
  std::string why = ParseServeOptions(args, &options);
  if (!why.empty()) {
    Complain(why + " (see prsloom-site serve --help)");
    return 2;
  }
  std::vector<std::string> all;
  // With --help or --version nothing is going to be served, so no folder is made. A root that the
  // user gave is left alone as well.
  if (!options.RootGiven && !options.Common.Help && !options.Common.Version) {
    const std::string out = options.Common.OutDir.empty() ? "out" : options.Common.OutDir;
    // The server holds its folder open from the start: a new site's first
    // build may not have made it yet.
    HeldFd site(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Made relative to the current folder and closed again at the end of this block, since only
    // its existence is needed. A failure to open or make it is not reported here.
    if (site.Fd >= 0) {
      HeldFd made(OpenFolderMaking(site.Fd, out));
    }
    // Stands before the user's own arguments, which are added after it.
    all = {"--root", out};
  }
  all.insert(all.end(), args.begin(), args.end());
  return RunCompanion("prsloom-serve", "PRSLOOM_SERVE", all);
}

}  // namespace

int RunSiteProgram(const std::vector<std::string>& args) {
  if (args.empty()) return Refuse("a verb is needed: new, import, build, check, serve or watch");
  const std::string& verb = args[0];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    Say(Usage);
    return 0;
  }
  // The spellings without a verb are handled here; after a verb the same options come through
  // ParseOptions and are answered further down.
  if (verb == "--version") {
    Say(VersionLine(Me));
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // serve and watch take the options of the program they run.
  if (verb == "serve") return RunServe(rest);
  // The options for watch are not looked at here, so a misspelt one is left to prsloom-watch.
  if (verb == "watch") return RunCompanion("prsloom-watch", "PRSLOOM_WATCH", rest);
  // Tested before the options are parsed, so a mistyped verb is named as such and ParseOptions
  // meets only the four verbs it knows.
  if (verb != "new" && verb != "import" && verb != "build" && verb != "check")
    return Refuse("unknown verb \"" + verb + "\"");
  Options options;
  std::string why = ParseOptions(verb, rest, &options);
  if (!why.empty()) return Refuse(why);
  if (options.Common.Help) {
    Say(Usage);
    return 0;
  }
  if (options.Common.Version) {
    Say(VersionLine(Me));
    return 0;
  }
  if (verb == "new") return RunNew(options);
  if (verb == "import") return RunImport(options);
  if (verb == "build") return RunBuild(options);
  // Only check is left, as other verbs were refused above.
  return RunCheck(options);
}

}  // namespace prsloom
