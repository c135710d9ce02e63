// Expands arbitrary text with a small variable table and a few templates, and
// checks the result and the log against a plain recursive model of the
// scanner: variable references, file references with their 100-character
// scan, unterminated references, cycles of values and of templates.
//
// Input: the text, then up to eight definitions "name=value", each part
// after a byte 1. The definitions are made after the fixed ones below.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "text/run_state.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"
#include "vars/var_table.h"

namespace {

using namespace std::string_literals;

// Later entries build on earlier ones: Y expands to "xx" because names match in either case, and D
// becomes "a.tpl" through Dir. T refers to itself inside a file reference and ends as a recursive
// variable, while L has no closing tilde and stays literal.
const std::pair<std::string, std::string> FixedVars[] = {
    {"X", "x"},     {"Y", "^X^^x^"},      {"A", "a.tpl"}, {"B", "b.tpl"},
    {"C", "c.tpl"}, {"E", "empty.tpl"},   {"Dir", "a"},   {"D", "^dir^.tpl"},
    {"Z", "z.tpl"}, {"", "(empty name)"}, {"T", "~T~"},   {"L", "~L"},
};

// c.tpl includes itself, so only the depth cap ends it; b.tpl gives "<[x]|xx|[x]>" with the fixed
// variables. The s suffix on z.tpl keeps its leading zero byte, which would otherwise end the
// string at once.
const std::map<std::string, std::string> Templates = {
    {"a.tpl", "[^X^]"}, {"b.tpl", "<~A~|^Y^|~D~>"},         {"c.tpl", "~C~"},
    {"empty.tpl", ""},  {"z.tpl", "\0\x1a\r\n^X^\r~\xff"s},
};

// Has to equal the limit ExpandText applies, or the logs of a self-including template differ.
constexpr int MaxDepth = 255;
constexpr std::size_t MaxModelOut = 1 << 20;
// Steps need a cap of their own, since values that double at each level can end in empty text and
// never reach MaxModelOut.
constexpr unsigned long MaxModelSteps = 1 << 21;

struct ModelStop {};  // the model's run ended with a log line
struct ModelSkip {};  // the case is too big, or names a file outside the folder

// A variable is identified by its index in Vars, which stays valid because nothing is defined
// during an expansion. Depth is also the indentation of log lines.
struct Model {
  std::vector<std::pair<std::string, std::string>> Vars;
  int Depth = 0;
  std::string Log;
  unsigned long Steps = 0;
};

int ModelFind(const Model& m, std::string_view name) {
  for (std::size_t k = 0; k < m.Vars.size(); ++k) {
    if (prsloom::EqualIgnoringAsciiCase(m.Vars[k].first, name)) return static_cast<int>(k);
  }
  return -1;
}

// A redefinition keeps the index but takes the new spelling and value, so names stay unique
// regardless of ASCII case.
void ModelSet(Model& m, std::string_view name, std::string_view value) {
  const int k = ModelFind(m, name);
  if (k >= 0) {
    m.Vars[static_cast<std::size_t>(k)] = {std::string(name), std::string(value)};
  } else {
    m.Vars.emplace_back(std::string(name), std::string(value));
  }
}

[[noreturn]] void ModelStopWith(Model& m, const std::string& text) {
  m.Log += std::string(static_cast<std::size_t>(m.Depth), ' ') + text + "\r\n";
  throw ModelStop{};
}

void ModelExpand(Model& m, const std::string& ctx, const std::string& text,
                 std::vector<int>& active, std::string& out);

// The depth is tested before it is raised, so 255 templates may be open and the next is refused.
// "Processing" is logged before the lookup, so a missing file leaves two lines.
void ModelTemplate(Model& m, const std::string& name, std::string& out) {
  if (m.Depth >= MaxDepth) ModelStopWith(m, "Nesting too deep: " + name);
  ++m.Depth;
  m.Log += std::string(static_cast<std::size_t>(m.Depth), ' ') + "Processing " + name + " ...\r\n";
  const auto found = Templates.find(name);
  if (found == Templates.end()) {
    // A path with a slash could reach a real file that the map doesn't know, so such a case is
    // dropped.
    if (name.find('/') != std::string::npos) throw ModelSkip{};
    ModelStopWith(m, "File not found: " + name);
  }
  std::vector<int> fresh;  // a template starts its own count
  ModelExpand(m, name, found->second, fresh, out);
  --m.Depth;
}

// The log shows the name as the reference spells it, not as the table does.
int ModelEnter(Model& m, const std::string& ctx, const std::string& name,
               const std::vector<int>& active) {
  const int k = ModelFind(m, name);
  if (k < 0) ModelStopWith(m, ctx + ": Undeclared var (" + name + ")");
  for (int a : active) {
    if (a == k) ModelStopWith(m, ctx + ": Recursive var (" + name + ")");
  }
  return k;
}

void ModelExpand(Model& m, const std::string& ctx, const std::string& text,
                 std::vector<int>& active, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (++m.Steps > MaxModelSteps || out.size() > MaxModelOut) throw ModelSkip{};
    const char c = text[i];
    if (c == '^') {
      // "^^" is a reference to the empty name, which FixedVars defines.
      const std::size_t close = text.find('^', i + 1);
      if (close == std::string::npos) ModelStopWith(m, ctx + ": Unterminated var reference");
      const int k = ModelEnter(m, ctx, text.substr(i + 1, close - i - 1), active);
      active.push_back(k);
      const std::string value = m.Vars[static_cast<std::size_t>(k)].second;
      // The value is scanned as text in its own right under the same ctx, so messages name the
      // file or input, not the variable.
      ModelExpand(m, ctx, value, active, out);
      active.pop_back();
      i = close + 1;
    } else if (c == '~') {
      // Collect the name one character at a time, as the rule says.
      std::string name;
      std::size_t q = i + 1;
      bool complete = false;
      while (q < text.size()) {
        if (text[q] == '~') {
          complete = true;
          break;
        }
        name += text[q];
        // A name holds at most 99 characters: the 100th ends the scan even if a tilde follows it.
        if (name.size() == 100 || q == text.size() - 1) break;
        ++q;
      }
      if (!complete) {
        // Only the tilde is copied and scanning resumes right after it, so "~^X^" still gives
        // "~x".
        out += '~';
        ++i;
        continue;
      }
      const int k = ModelEnter(m, ctx, name, active);
      active.push_back(k);
      std::string fileName;
      const std::string value = m.Vars[static_cast<std::size_t>(k)].second;
      ModelExpand(m, ctx, value, active, fileName);
      // The variable is released before its template runs, so the template may refer to it again.
      active.pop_back();
      ModelTemplate(m, fileName, out);
      i = q + 1;
    } else {
      out += c;
      ++i;
    }
  }
}

[[noreturn]] void Mismatch(const char* what) {
  std::fprintf(stderr, "ExpandText differs from the model: %s\n", what);
  std::abort();
}

}  // namespace

std::string startFolder;
std::string templateFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startFolder = prsloom::CurrentFolder();
  templateFolder = prsloom::MakeTempFolder();
  for (const auto& [name, contents] : Templates)
    prsloom::PutFile(templateFolder + "/" + name, contents);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Nine parts are the text and eight definitions; any further byte 1 stays in the last value.
  const std::vector<std::string> parts =
      prsloom::SplitInput({reinterpret_cast<const char*>(data), size}, "\x01", 9);
  const std::string context = "fuzz.txt";

  Model model;
  for (const auto& [name, value] : FixedVars) ModelSet(model, name, value);
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const std::size_t eq = parts[p].find('=');
    // Only the first "=" divides: "a=b=c" sets a to "b=c", and a part without one defines an empty
    // value.
    ModelSet(model, parts[p].substr(0, eq), eq == std::string::npos ? "" : parts[p].substr(eq + 1));
  }
  std::string modelOut;
  bool modelStopped = false;
  try {
    std::vector<int> active;
    // The model goes first, so a skipped case never reaches ExpandText or the disk.
    ModelExpand(model, context, parts[0], active, modelOut);
  } catch (const ModelStop&) {
    modelStopped = true;
  } catch (const ModelSkip&) {
    return 0;
  }

  prsloom::EnterFolder(templateFolder);
  prsloom::ResetRunState();
  std::string log;
  prsloom::CaptureOut(&log);
  // Sets the final table, each name once, rather than replaying the redefinitions.
  for (const auto& [name, value] : model.Vars) prsloom::SetVar(name, value);
  prsloom::State.NestDepth = 0;
  std::string out;
  bool stopped = false;
  try {
    out = prsloom::ExpandText(context, parts[0]);
  } catch (const prsloom::FatalStop& stop) {
    // An empty report is the ordinary stop that ModelStop mirrors; one with text is a failure the
    // model never predicts.
    if (!stop.report.empty()) {
      std::fprintf(stderr, "unexpected failure: %s\n", stop.report.c_str());
      std::abort();
    }
    stopped = true;
  }
  prsloom::CaptureOut(nullptr);
  prsloom::EnterFolder(startFolder);

  if (stopped != modelStopped) Mismatch("one stopped, the other did not");
  // Logs are compared for stopped runs too, which checks the reason and place of the stop; the
  // result exists only when the run finished.
  if (log != model.Log) Mismatch("log");
  if (!stopped) {
    if (out != modelOut) Mismatch("result");
    if (prsloom::State.NestDepth != 0) Mismatch("depth not restored");
    for (const prsloom::VarEntry& entry : prsloom::State.VarTable) {
      if (entry.ExpandingIn != 0) Mismatch("a variable is still marked as being expanded");
    }
  }
  return 0;
}
