// The data step of a build of a site: each JSON, YAML, TOML and CSV file
// below the site's data/ folder (Hugo's data/, Jekyll's _data/ as import
// brings it over) made by prsloom-md data into variable files and a list
// beside it, for a template to loop over: data/members.yml gives
// data/members.lst and data/members/members-N.var.
#ifndef PRSLOOM_SITE_WATCH_DATA_STEP_H_
#define PRSLOOM_SITE_WATCH_DATA_STEP_H_

#include <string>
#include <vector>

namespace prsloom {

// The folder of the data files, in the site's folder.
inline constexpr const char* DataFolder = "data";

// True for a name that prsloom-md data reads: .json, .yaml, .yml, .toml or
// .csv, in any case.
bool IsDataFileName(const std::string& name);

struct DataStep {
  std::vector<std::string> Files;  // the data files found, each converted unless Error
  std::string Error;               // "" or the report of what failed
};

// Runs `markdown` (prsloom-md) as "data FILE --out STEM --list STEM.lst" for
// each data file below DataFolder, STEM its name without its ending, in name
// order; nothing when there is no such folder. Two files of one stem
// (members.json and members.yml) are an error before anything runs, and so
// is a folder that cannot be read; a run that fails stops the step with its
// report, which names the file and line.
DataStep RunDataStep(const std::string& markdown);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_DATA_STEP_H_
