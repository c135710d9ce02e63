#include "vars/var_table.h"

#include "run/run_state.h"
#include "text/string_ops.h"

namespace prsloom {

std::size_t NameHash::operator()(std::string_view name) const noexcept {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the upper-case bytes
  for (char c : name) {
    hash ^= AsciiUpper(static_cast<unsigned char>(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return EqualIgnoringAsciiCase(a, b);
}

std::size_t FindVar(std::string_view name) {
  const auto found = State.VarNumbers.find(name);
  return found == State.VarNumbers.end() ? 0 : found->second + 1;
}

void SetVar(std::string_view name, std::string_view value) {
  const std::size_t number = FindVar(name);
  if (number != 0) {
    VarEntry& entry = State.VarTable[number - 1];
    entry.Name.assign(name);
    entry.Value.assign(value);
    return;
  }
  State.VarNumbers.emplace(std::string(name), State.VarTable.size());
  State.VarTable.push_back(VarEntry{std::string(name), std::string(value), 0});
}

void ClearVars() {
  State.VarTable.clear();
  State.VarNumbers.clear();
}

}  // namespace prsloom
