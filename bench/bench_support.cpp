#include "bench_support.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "text/run_state.h"
#include "vars/var_table.h"

namespace prsloom {

std::string Numbered(std::string_view prefix, std::size_t k) {
  std::string text(prefix);
  text += std::to_string(k);
  return text;
}

std::string BenchVarName(std::size_t k) { return Numbered("v", k); }

void DefineBenchVars(std::size_t count) {
  ResetRunState();
  for (std::size_t k = 0; k < count; ++k) {
    SetVar(BenchVarName(k), Numbered("value of variable ", k));
  }
}

namespace {

// Adds exactly `length` bytes: blanks and line ends are counted as well as letters.
void AppendWords(std::string& text, std::size_t length, std::mt19937& random) {
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> wordLength(2, 9);
  std::size_t inLine = 0;
  while (length > 0) {
    std::size_t word = static_cast<std::size_t>(wordLength(random));
    if (word > length) word = length;
    for (std::size_t i = 0; i < word; ++i) text += static_cast<char>(letter(random));
    length -= word;
    inLine += word;
    if (length == 0) break;
    // CR LF takes two bytes, so with one byte left a blank fills the gap instead.
    if (inLine > 70 && length >= 2) {
      text += "\r\n";
      length -= 2;
      inLine = 0;
    } else {
      text += ' ';
      --length;
    }
  }
}

}  // namespace

std::string MakeReferenceText(std::size_t size, std::size_t gap, std::size_t varCount) {
  std::mt19937 random(42);
  // varCount must be at least 1, because 0 - 1 wraps round to the largest size_t.
  std::uniform_int_distribution<std::size_t> pick(0, varCount - 1);
  std::string text;
  text.reserve(size + 64);
  // Whole rounds only, so the text may pass `size`: with size 100 and gap 48, two rounds of 52 or
  // 53 bytes give at least 104.
  while (text.size() < size) {
    AppendWords(text, gap, random);
    text += '^';
    text += BenchVarName(pick(random));
    text += '^';
  }
  return text;
}

std::string MakeHtmlText(std::size_t size) {
  static const char* const Lines[] = {"<DIV CLASS=\"Box\">",
                                      "  <P>Some <B>bold</B> and <I>Italic</I> words  here.</P>",
                                      "    <TABLE><TR><TD2X>cell</TD2X><TD>Two</TD></TR></TABLE>",
                                      "",
                                      "      <A HREF=\"Page.html\">A link</A>   with   gaps",
                                      "</DIV>",
                                      "<!-- A comment -->"};
  std::string text;
  text.reserve(size + 128);
  for (std::size_t k = 0; text.size() < size; ++k) {
    text += Lines[k % (sizeof Lines / sizeof Lines[0])];
    text += "\r\n";
  }
  return text;
}

std::string EnterScratchFolder(std::string_view label) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("prsloom-bench-" + std::string(label));
  // Files left by an earlier run with the same label must not reach this one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  return folder.string();
}

void WriteBenchFile(const std::string& name, std::string_view bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace prsloom
