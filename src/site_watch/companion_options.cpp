/*
 * Turns a companion's command line into CompanionOptions and the arguments left for prsloom.
 * ParseCompanionLine walks the words, offering each first to TakeCompanionOption and then to the
 * companion's own handler. They share the index `at`: whoever takes a separate value leaves it on
 * that value, and the loop's own step moves past it. ApplySiteSteps later copies the site fields
 * into the build settings.
 */
#include "site_watch/companion_options.h"

#include "site_watch/companion_version.h"

namespace prsloom {

bool OptionValue(const std::vector<std::string>& args, size_t* at, std::string_view name,
                 std::string* value, bool* missing) {
  std::string_view arg = args[*at];
  if (arg == name) {
    if (*at + 1 >= args.size()) {
      *missing = true;
      return true;
    }
    *value = args[++*at];
    return true;
  }
  // The "=" must follow the name directly, so "--out-link" is not read as "--out". "--out="
  // matches with an empty value, which is left to the caller to judge.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    *value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

bool TakeCompanionOption(const std::vector<std::string>& args, size_t* at,
                         CompanionOptions* options, std::string* why) {
  const std::string& arg = args[*at];
  std::string value;
  bool missing = false;
  if (arg == "--help" || arg == "-h") {
    options->Help = true;
  } else if (arg == "--version") {
    options->Version = true;
  } else if (arg == "--quiet" || arg == "-q") {
    options->Quiet = true;
  } else if (arg == "--clean") {
    options->Clean = true;
    // The default fills only an empty OutDir, while --out overwrites it, so "--clean --out site"
    // and "--out site --clean" both give "site".
    if (options->OutDir.empty()) options->OutDir = "out";
  } else if (arg == "--out-link") {
    options->OutLink = true;
    if (options->OutDir.empty()) options->OutDir = "out";
  } else if (OptionValue(args, at, "--out", &value, &missing)) {
    if (missing || value.empty()) *why = "--out needs a folder";
    options->OutDir = value;
  } else if (OptionValue(args, at, "--static", &value, &missing)) {
    if (missing || value.empty()) *why = "--static needs a folder";
    options->StaticDir = value;
    if (options->OutDir.empty()) options->OutDir = "out";
  } else {
    return false;
  }
  return true;
}

std::string ParseCompanionLine(const std::vector<std::string>& args, CompanionOptions* options,
                               const OwnOption& own, std::vector<std::string>* prsloomArgs) {
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--") {
      prsloomArgs->insert(prsloomArgs->end(), args.begin() + static_cast<long>(at) + 1, args.end());
      break;
    }
    std::string why;
    // A common option wins over an own one of the same name. `own` is tested first because calling
    // an empty std::function throws.
    if (TakeCompanionOption(args, &at, options, &why) || (own && own(args, &at, &why))) {
      if (!why.empty()) return why;
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option \"" + arg + "\"; prsloom's options go after \"--\"";
    } else {
      // An empty argument also lands here and is passed on.
      prsloomArgs->push_back(arg);
    }
  }
  return std::string();
}

void ApplySiteSteps(const CompanionOptions& options, SiteBuildSettings* settings) {
  settings->OutDir = options.OutDir;
  settings->StaticDir = options.StaticDir;
  settings->Clean = options.Clean;
  settings->OutLink = options.OutLink;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + CompanionVersion;
}

}  // namespace prsloom
