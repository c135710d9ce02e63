#include "text/kept_inputs.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace prsloom {

namespace {

struct KeptEntry {
  FileIdentity Identity;
  KeptBytes Bytes;
};

struct IdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>{}(identity.Inode * 31 + identity.Device);
  }
};

std::unordered_map<std::string, KeptEntry> keptByName;
// The names kept for each file: a page's identity finds them at once.
std::unordered_map<FileIdentity, std::vector<std::string>, IdentityHash> namesByFile;
std::size_t keptTotal = 0;
std::uint64_t keptCount = 0;
// The files behind standard output and error, found at the first Keep.
bool streamsKnown = false;
FileIdentity streams[2];

bool IsStandardStream(const FileIdentity& identity) {
  if (!streamsKnown) {
    streams[0] = DescriptorIdentity(1);
    streams[1] = DescriptorIdentity(2);
    streamsKnown = true;
  }
  return identity == streams[0] || identity == streams[1];
}

}  // namespace

KeptBytes FindKept(const std::string& name) {
  const auto found = keptByName.find(name);
  return found == keptByName.end() ? nullptr : found->second.Bytes;
}

void Keep(const std::string& name, const FileIdentity& identity, std::string_view bytes) {
  if (!identity.Known() || IsStandardStream(identity)) return;
  ForgetKept(name);
  if (bytes.size() > KeptBytesLimit - keptTotal) return;
  keptByName[name] = KeptEntry{identity, std::make_shared<const std::string>(bytes)};
  namesByFile[identity].push_back(name);
  keptTotal += bytes.size();
  ++keptCount;
}

std::uint64_t KeptCount() { return keptCount; }

void ForgetKept(const std::string& name) {
  const auto found = keptByName.find(name);
  if (found == keptByName.end()) return;
  keptTotal -= found->second.Bytes->size();
  const auto names = namesByFile.find(found->second.Identity);
  if (names != namesByFile.end()) {
    std::erase(names->second, name);
    if (names->second.empty()) namesByFile.erase(names);
  }
  keptByName.erase(found);
}

void ForgetKeptFile(const FileIdentity& identity) {
  if (keptByName.empty()) return;
  if (!identity.Known()) {
    ForgetAllKept();
    return;
  }
  const auto names = namesByFile.find(identity);
  if (names == namesByFile.end()) return;
  const std::vector<std::string> forgotten = names->second;  // ForgetKept changes the list
  for (const std::string& name : forgotten) ForgetKept(name);
}

void ForgetAllKept() {
  keptByName.clear();
  namesByFile.clear();
  keptTotal = 0;
  streamsKnown = false;
}

}  // namespace prsloom
