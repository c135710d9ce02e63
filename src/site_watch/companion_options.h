// The options that every companion which builds a site knows: --help,
// --version, --quiet and the steps of a whole site (--out, --static, --clean,
// --out-link).
#ifndef PRSLOOM_SITE_WATCH_COMPANION_OPTIONS_H_
#define PRSLOOM_SITE_WATCH_COMPANION_OPTIONS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "site_watch/site_build.h"

namespace prsloom {

struct CompanionOptions {
  bool Help = false;
  bool Version = false;
  bool Quiet = false;  // only the lines about rebuilds and failures
  std::string OutDir;  // set by --out, or to "out" by --static or --clean
  std::string StaticDir = "static";
  bool Clean = false;
  bool OutLink = false;  // --out-link: the output folder may be a link to the folder meant
  std::vector<int> ImageWidths;  // --images, taken by TakeImagesOption (image_step.h)
};

// The value of "--name VALUE" or "--name=VALUE" at args[*at], which moves past
// a separate value; false when args[*at] is not that option. `*missing` is
// set when the value is absent.
bool OptionValue(const std::vector<std::string>& args, size_t* at, std::string_view name,
                 std::string* value, bool* missing);

// Takes args[*at] when it is one of the common options, and returns true;
// false for any other argument. `*why` is set when its value is missing.
bool TakeCompanionOption(const std::vector<std::string>& args, size_t* at,
                         CompanionOptions* options, std::string* why);

// Takes args[*at] when it is one of a program's own options (moving past its
// value) and returns true, setting `*why` when the value is wrong.
using OwnOption =
    std::function<bool(const std::vector<std::string>& args, size_t* at, std::string* why)>;

// The one rule of every companion's command line: its options (the common
// ones and `own`) wherever they stand, prsloom's other arguments (/c1, a
// script's name) in their order, and everything after "--" handed on to
// prsloom as given. Any other argument that begins with "-" is refused, so
// that a misspelt option never reaches the build. Returns "" or why not.
std::string ParseCompanionLine(const std::vector<std::string>& args, CompanionOptions* options,
                               const OwnOption& own, std::vector<std::string>* prsloomArgs);

// The site steps of `options` in the build settings.
void ApplySiteSteps(const CompanionOptions& options, SiteBuildSettings* settings);

// "NAME VERSION", the answer to --version.
std::string VersionLine(std::string_view program);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_COMPANION_OPTIONS_H_
