#include "site_watch/script_parts.h"

#include <atomic>
#include <map>
#include <system_error>
#include <thread>

#include "base/file_read.h"
#include "base/path_names.h"
#include "site_watch/log_inputs.h"

namespace prsloom {
namespace {

constexpr char CtrlZ = 26;
constexpr size_t MaxFieldLen = 1000;  // what prsloom takes of a directive's rest
// A part's lines stand one level deeper in the joined log; prsloom indents
// no deeper than this, so a part that nests close to it runs in one run.
constexpr size_t DeepestIndent = 250;

// The lines of `bytes` as prsloom reads a script: LF ends a line, every CR
// vanishes, a Ctrl-Z ends the file; a last line without LF counts.
std::vector<std::string> ScriptLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (const char c : bytes) {
    if (c == CtrlZ) break;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else if (c != '\r') {
      line += c;
      open = true;
    } else {
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

bool ReadRegularFile(const std::string& name, std::string* bytes) {
  if (KindOfPath(name) != PathKind::File) return false;
  Result<std::string> read = ReadFileBytes(name);
  if (!read.Ok()) return false;
  *bytes = std::move(read.Value);
  return true;
}

// True when the first line of `script` that is neither empty nor a comment
// empties the variable table.
bool StartsAfresh(const std::string& script) {
  std::string bytes;
  if (!ReadRegularFile(script, &bytes)) return false;
  for (const std::string& line : ScriptLines(bytes)) {
    if (line.empty() || line[0] == ';') continue;
    return line == "%";
  }
  return false;
}

// Calls `take` with each line of a log and its CR LF; a last line without
// one counts.
template <typename Take>
void ForEachLogLine(std::string_view log, Take take) {
  while (!log.empty()) {
    const size_t end = log.find("\r\n");
    const size_t size = end == std::string_view::npos ? log.size() : end + 2;
    take(log.substr(0, size));
    log.remove_prefix(size);
  }
}

struct PartRun {
  bool Ran = false;
  ChildResult Result;
};

// The name in the last line of a failed log, when it is "File not found: NAME".
std::string MissingFile(std::string_view log) {
  constexpr std::string_view NotFound = "File not found: ";
  const std::string last = LastLogLine(log);
  return last.rfind(NotFound, 0) == 0 ? last.substr(NotFound.size()) : std::string();
}

// The parts' runs cannot stand for one run of the script: a page that two
// parts make, or that one reads (or misses) and another makes, or a part
// that ended well with a log that cannot be read exactly or that nests too
// deep. Parts that did not run count for nothing.
bool RunsInterfere(const std::vector<PartRun>& runs) {
  std::map<std::string, size_t> madeBy;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].Ran) continue;
    const ChildResult& run = runs[i].Result;
    std::vector<std::string> pages;
    if (run.Status == 0 && !ExactPagesMade(run.Out, &pages).empty()) return true;
    if (run.Status != 0) pages = PagesMade(run.Out);
    bool deep = false;
    ForEachLogLine(run.Out, [&](std::string_view line) {
      deep = deep || line.find_first_not_of(' ') >= DeepestIndent;
    });
    if (deep) return true;
    for (const std::string& page : pages) {
      if (!madeBy.emplace(NormalPath(page), i).second) return true;
    }
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].Ran) continue;
    std::vector<std::string> read = LogInputs(runs[i].Result.Out);
    if (runs[i].Result.Status != 0) read.push_back(MissingFile(runs[i].Result.Out));
    for (const std::string& input : read) {
      if (input.empty()) continue;
      const auto found = madeBy.find(NormalPath(input));
      if (found != madeBy.end() && found->second != i) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> ScriptParts(const std::string& script) {
  std::string bytes;
  if (!ReadRegularFile(script, &bytes)) return {};
  std::vector<std::string> parts;
  for (const std::string& line : ScriptLines(bytes)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] != '#') return {};
    const std::string name = line.substr(1, MaxFieldLen);
    if (name.empty() || name.find_first_of("^~") != std::string::npos) return {};
    // prsloom takes such an argument for an option: the part could not be named.
    if (name[0] == '-' || name[0] == '/') return {};
    parts.push_back(name);
  }
  if (parts.size() < 2) return {};
  for (const std::string& part : parts) {
    if (!StartsAfresh(part)) return {};
  }
  return parts;
}

std::string JoinPartLogs(std::string_view script, std::vector<std::string> logs, bool done) {
  constexpr std::string_view Done = "Done.\r\n";
  std::string joined = "Building " + std::string(script) + " ...\r\n";
  size_t size = joined.size() + Done.size();
  for (const std::string& log : logs) size += log.size() + log.size() / 16 + 1;
  joined.reserve(size);
  for (std::string& part : logs) {
    std::string_view log = part;
    if (log.size() >= Done.size() && log.substr(log.size() - Done.size()) == Done)
      log.remove_suffix(Done.size());
    ForEachLogLine(log, [&](std::string_view line) {
      joined += ' ';
      joined += line;
    });
    std::string().swap(part);  // each part's log goes as soon as it is in
  }
  if (done) joined += Done;
  return joined;
}

ChildResult RunScriptParts(const std::string& program, const std::string& script,
                           const std::vector<std::string>& parts, unsigned jobs,
                           const ChildSettings& settings) {
  std::vector<PartRun> runs(parts.size());
  // The first part that failed, or parts.size(): no part after it starts.
  std::atomic<size_t> firstFailed{parts.size()};
  std::atomic<size_t> next{0};
  auto work = [&] {
    while (true) {
      const size_t i = next.fetch_add(1);
      if (i >= parts.size()) return;
      if (i > firstFailed.load()) continue;
      runs[i].Result = RunChild(program, {parts[i]}, settings);
      runs[i].Ran = true;
      if (!runs[i].Result.Started || runs[i].Result.Status != 0) {
        size_t seen = firstFailed.load();
        while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs && t < parts.size(); ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads that started, and this one, do the work
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();

  if (RunsInterfere(runs)) return RunChild(program, {script}, settings);
  const size_t failed = firstFailed.load();
  runs.resize(failed < parts.size() ? failed + 1 : parts.size());
  ChildResult joined;
  joined.Started = true;
  std::vector<std::string> logs;
  for (PartRun& run : runs) {
    logs.push_back(std::move(run.Result.Out));
    joined.Err += run.Result.Err;
  }
  if (failed < parts.size()) {
    const ChildResult& last = runs.back().Result;
    if (!last.Started) {
      // No part after it ran: the run stops there as if the system had refused it.
      joined.Started = false;
      joined.StartError = last.StartError;
    }
    joined.Status = last.Status;
    joined.Signal = last.Signal;
  }
  joined.Out = JoinPartLogs(script, std::move(logs), failed == parts.size());
  return joined;
}

}  // namespace prsloom
