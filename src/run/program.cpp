/*
 * Runs the program from its command line to its exit code. RunMain prepares the streams and the
 * explanation setting, then hands the arguments to RunProgram, which has RunArgs take them from
 * left to right: options change the shared State, and other arguments are built as scripts at
 * once. An option therefore affects only the scripts after it. Failures travel up as exceptions to
 * RunProgram, where EndWithFailure turns them into output and exit code 1.
 */
#include "run/program.h"

#include <new>
#include <stdexcept>
#include <string_view>

#include "text/progress_log.h"
#include "text/run_state.h"
#include "text/stop_record.h"
#include "run/build_script.h"
#include "run/explain.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "text/kept_inputs.h"

namespace prsloom {

namespace {

constexpr const char* DefaultScript = "all.mak";

constexpr std::string_view HelpLines[] = {
    "Velmora Pressloom v1.0",
    "Copyright (c) 2026 the Velmora Pressloom developers",
    "",
    "Syntax: ",
    "PrsLoom [options] [file.mak] [file.mak] [...]",
    "",
    "Options: ",
    "    /?   Display this help",
    "    /c0  No compression",
    "    /c1  Strip repeating spaces and spaces after line breaks",
    "    /c2  /c1 + replace line breaks with spaces",
    "    /l   convert tags to lowercase (for XML compatibility)",
};

// An empty argument is no option, so RunArgs passes it to BuildScript as a script name.
bool IsOption(const std::string& arg) { return !arg.empty() && (arg[0] == '-' || arg[0] == '/'); }

void SetCompression(const std::string& arg) {
  // The length must be exactly three: "/c2" gives '2' - '0' = 2, while "/c", "/c12" and "/c9"
  // leave the level alone and let the run go on.
  if (arg.size() == 3 && arg[2] >= '0' && arg[2] <= '2') {
    State.CompressLevel = static_cast<unsigned char>(arg[2] - '0');
    WritePlainLine(std::string("Compression set to level ") + arg[2]);
  } else {
    WritePlainLine("Invalid compression setting");
    if (State.Explain) WarnInvalidCompression(arg);
  }
}

// An option is told by its second character alone; "-" and "/" are alike.
void ApplyOption(const std::string& arg) {
  // A lone "-" or "/" has no second character and ends up as an unknown option.
  const char letter = arg.size() >= 2 ? arg[1] : '\0';
  if (arg.size() >= 2 && letter == '?') {
    for (std::string_view line : HelpLines) WritePlainLine(line);
  } else if (arg.size() >= 2 && letter == 'c') {
    SetCompression(arg);
  } else if (arg.size() >= 2 && letter == 'l') {
    State.LowerTags = true;
    WritePlainLine("Tag lowercasing enabled");
  } else {
    WritePlainLine("Error: unknown command-line option (" + arg + ")");
    if (State.Explain) RecordStop(StopKind::UnknownOption, arg);
    // The stop carries no report because the log line above already tells of the error.
    throw FatalStop{};
  }
}

void RunArgs(const std::vector<std::string>& args) {
  // -1 means that no operation is under way; the first one has depth 0.
  State.NestDepth = -1;
  State.ScriptCount = 0;
  State.InnermostScan = nullptr;
  State.Stop = StopRecord{};
  for (const std::string& arg : args) {
    if (IsOption(arg)) {
      ApplyOption(arg);
    } else {
      BuildScript(arg);
      ++State.ScriptCount;
    }
  }
  // Options do not count as scripts, so a command line of options alone still builds the default
  // one.
  if (State.ScriptCount == 0) BuildScript(DefaultScript);
}

// Flushes standard output after a stop; a report already made wins over a
// second failure of the flush. Then the explanation, while they are on.
int EndWithFailure(std::string report, bool explain) {
  try {
    FlushOut();
  } catch (const FatalStop& failed) {
    // The flush's own report is used only when the stop brought none, as after an unknown option.
    if (report.empty()) report = failed.report;
  }
  if (!report.empty()) WriteErr(report);
  if (explain && State.Explain) {
    // An explanation that runs out of memory is left out; the run has ended already.
    try {
      ExplainStop(report);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  return 1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
  ForgetAllKept();  // a run reads every file afresh
  try {
    RunArgs(args);
    WritePlainLine("Done.");
    // Flushing inside the try block lets a failed write of the log still turn the result into 1.
    FlushOut();
    return 0;
  } catch (const FatalStop& stop) {
    return EndWithFailure(stop.report, true);
  } catch (const std::bad_alloc&) {
    return EndWithFailure(State.ProgramName + ": out of memory", false);
  } catch (const std::length_error&) {
    return EndWithFailure(State.ProgramName + ": out of memory (a text grew too long)", false);
  }
}

int RunMain(int argc, char** argv) {
  PrepareStandardStreams();
  // This must be set before the arguments are handled, since the option routines consult it.
  State.Explain = ExplanationsWanted();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return RunProgram(args);
}

}  // namespace prsloom
