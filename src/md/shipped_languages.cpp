/*
 * Maps the first word of a code fence to a definition file and finds the folder that holds such
 * files. The two public functions share no state: one searches a fixed table, the other asks the
 * environment first and then looks near the running program.
 */
#include "md/shipped_languages.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/file_read.h"

namespace prsloom {

namespace {

struct ShippedLanguage {
  std::string_view Name;
  std::string_view File;
};

const ShippedLanguage ShippedLanguages[] = {
    {"yaml", "yaml.lang"},
    {"yml", "yaml.lang"},
    {"toml", "toml.lang"},
    {"markdown", "markdown.lang"},
    {"md", "markdown.lang"},
    {"console", "console.lang"},
    {"shell-session", "console.lang"},
    {"shellsession", "console.lang"},
    {"terminal", "console.lang"},
    {"dockerfile", "dockerfile.lang"},
    {"docker", "dockerfile.lang"},
};

// The folder of the running program, ending in "/", or "" when unknown.
std::string ProgramFolder() {
  std::vector<char> room(4096);
  const ssize_t size = readlink("/proc/self/exe", room.data(), room.size());
  // readlink cuts a long target without an error and adds no final zero, so a result that fills
  // the buffer counts as unknown.
  if (size <= 0 || static_cast<std::size_t>(size) >= room.size()) return {};
  const std::string path(room.data(), static_cast<std::size_t>(size));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string_view ShippedLanguageFile(std::string_view language) {
  for (const ShippedLanguage& shipped : ShippedLanguages) {
    if (shipped.Name == language) return shipped.File;
  }
  return {};
}

std::string ShippedLanguagesFolder() {
  // An empty variable counts as unset. One that names something other than a folder gives "", with
  // no fallback to the folders near the program.
  if (const char* named = std::getenv("PRSLOOM_MD_LANGUAGES"); named != nullptr && *named != 0) {
    return KindOfPath(named) == PathKind::Folder ? std::string(named) : std::string();
  }
  const std::string folder = ProgramFolder();
  if (folder.empty()) return {};
  for (const char* below : {"highlight_languages", "../share/prsloom/highlight_languages"}) {
    // One known file stands for the whole folder, so yaml.lang must stay among the shipped
    // definitions.
    if (KindOfPath(folder + below + "/yaml.lang") == PathKind::File) return folder + below;
  }
  return {};
}

}  // namespace prsloom
