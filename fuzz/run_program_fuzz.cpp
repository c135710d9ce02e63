// Whole runs: the input becomes a command line and six files in a fresh
// folder, and RunProgram runs on them in-process, once with explanations off
// and once, in a fresh folder again, with them on. A stop is a normal outcome;
// a crash, a sanitizer report, a hang, a file that no "Making" line named, or
// a log, status or file that differs between the two runs is a finding.
//
// Input: parts separated by a byte 1: the arguments (one per line; an empty
// part means none), all.mak, b.mak, v.var, l.lst, t.tpl and u.tpl.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/run_state.h"
#include "run/program.h"
#include "text/console.h"
#include "text/disk.h"

namespace {

const char* const FileNames[] = {"all.mak", "b.mak", "v.var", "l.lst", "t.tpl", "u.tpl"};
constexpr std::size_t FileCount = sizeof FileNames / sizeof FileNames[0];

// Work grows with the product of nested references, and every other kind of
// work with the number of files read: these two bounds keep a run short.
constexpr std::size_t MaxCarets = 48;
constexpr unsigned long MaxIoCalls = 20000;

std::string startFolder;
std::string runFolder;  // made afresh for every run

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) std::abort();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// Every file of the current folder with its bytes (a folder reads as empty).
std::map<std::string, std::string> FolderFiles() {
  std::map<std::string, std::string> files;
  for (const std::string& name : FolderEntries()) {
    std::string& bytes = files[name];
    if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
      std::fclose(file);
    }
  }
  return files;
}

struct Outcome {
  int Status = 0;
  std::string Log;
  std::string Err;
  std::map<std::string, std::string> Files;
};

// Whether every line of `err` that is not indented context is a warning.
bool OnlyWarnings(const std::string& err) {
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    if (line.rfind("  ", 0) != 0 && line.find(": warning: ") == std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

// One run in a fresh folder holding the input files, with explanations on or off.
Outcome RunOnce(const std::vector<std::string>& args, const std::vector<std::string>& parts,
                bool explain) {
  if (::mkdir(runFolder.c_str(), 0755) != 0) std::abort();
  prsloom::EnterFolder(runFolder);
  for (std::size_t f = 0; f < FileCount; ++f) {
    prsloom::PutFile(FileNames[f], f + 1 < parts.size() ? parts[f + 1] : "");
  }
  prsloom::ResetRunState();
  prsloom::State.Explain = explain;
  Outcome outcome;
  prsloom::CaptureOut(&outcome.Log);
  prsloom::CaptureErr(&outcome.Err);
  prsloom::FailIoCall(MaxIoCalls, EIO);
  outcome.Status = prsloom::RunProgram(args);
  prsloom::FailIoCall(0, 0);
  prsloom::CaptureErr(nullptr);
  prsloom::CaptureOut(nullptr);
  outcome.Files = FolderFiles();
  prsloom::EnterFolder(startFolder);
  prsloom::RemoveTree(runFolder);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prsloom::PrepareStandardStreams();
  startFolder = prsloom::CurrentFolder();
  runFolder = prsloom::MakeTempFolder() + "/run";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t carets = 0;
  for (char& c : input) {
    if (c == '^') ++carets;
    if (c == '/') c = '\\';  // every name stays inside the folder
  }
  if (carets > MaxCarets) return -1;
  const std::vector<std::string> parts = prsloom::SplitInput(input, "\x01", FileCount + 1);

  std::vector<std::string> args;
  if (!parts[0].empty()) {
    args = prsloom::SplitInput(parts[0], "\n", 8);
    // Options keep their "/" (an argument that starts with it never names a file).
    for (std::string& arg : args) {
      if (!arg.empty() && arg[0] == '\\') arg[0] = '/';
    }
  }

  const Outcome quiet = RunOnce(args, parts, false);
  const Outcome explained = RunOnce(args, parts, true);
  const std::string& log = quiet.Log;
  const int status = quiet.Status;

  const std::string done = "Done.\r\n";
  if (status != 0 && status != 1) Finding("exit status", std::to_string(status));
  if (status == 0 &&
      (log.size() < done.size() || log.compare(log.size() - done.size(), done.size(), done) != 0))
    Finding("status 0 without \"Done.\" at the end", log);
  for (const auto& [name, bytes] : quiet.Files) {
    bool known = false;
    for (const char* inputName : FileNames) known = known || name == inputName;
    if (!known && log.find("Making " + name + " ...\r\n") == std::string::npos)
      Finding("a file that no page names was written", name);
  }
  if (explained.Status != status) Finding("explanations changed the status", explained.Log);
  if (explained.Log != log) Finding("explanations changed the log", explained.Log);
  if (explained.Files != quiet.Files) Finding("explanations changed the files", log);
  if (!quiet.Err.empty() && quiet.Err.find("prsloom: cannot ") != 0)
    Finding("standard error without explanations holds more than a report", quiet.Err);
  if (status == 0 && !OnlyWarnings(explained.Err))
    Finding("a good run explained more than warnings", explained.Err);
  return 0;
}
