#include "text/kept_inputs.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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
// The files behind standard output and error, found at the first question.
bool streamsKnown = false;
FileIdentity streams[2];

// The files read once so far, one a slot and the last one in: a file is kept
// from its second reading, so that the many read once (the variables of each
// post) leave the room to those read for every page. The slot comes from the
// name the file is read under and holds a hash of the file's identity, so
// which files share a slot depends on the scripts alone, never on the numbers
// the system gave the files: every run of the same tree reads the same files
// from the disk, in the same calls. A file lost to a newer one, or read under
// another name, changes only what is kept, never a byte that is read.
constexpr std::size_t SeenSlots = 4096;
std::uint64_t seenOnce[SeenSlots];  // 0: none

std::size_t SlotOf(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return static_cast<std::size_t>(hash % SeenSlots);
}

// True when `identity` was seen before under `name`; notes it when not.
bool SeenBefore(std::string_view name, const FileIdentity& identity) {
  std::uint64_t hash = (identity.Inode ^ (identity.Device << 40)) * 0x9E3779B97F4A7C15u;
  hash ^= hash >> 29;
  if (hash == 0) hash = 1;
  std::uint64_t& slot = seenOnce[SlotOf(name)];
  if (slot == hash) return true;
  slot = hash;
  return false;
}

// Drops every kept file; the files seen once stay noted.
void DropKeptFiles() {
  keptByName.clear();
  namesByFile.clear();
  keptTotal = 0;
}

}  // namespace

bool IsStandardStream(const FileIdentity& identity) {
  if (!streamsKnown) {
    streams[0] = DescriptorIdentity(1);
    streams[1] = DescriptorIdentity(2);
    streamsKnown = true;
  }
  return identity == streams[0] || identity == streams[1];
}

KeptBytes FindKept(const std::string& name) {
  const auto found = keptByName.find(name);
  return found == keptByName.end() ? nullptr : found->second.Bytes;
}

void Keep(const std::string& name, const FileIdentity& identity, std::string_view bytes) {
  if (!identity.Known() || IsStandardStream(identity)) return;
  ForgetKept(name);
  if (!SeenBefore(name, identity) || bytes.size() > KeptBytesLimit - keptTotal) return;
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
    DropKeptFiles();
    return;
  }
  const auto names = namesByFile.find(identity);
  if (names == namesByFile.end()) return;
  const std::vector<std::string> forgotten = names->second;  // ForgetKept changes the list
  for (const std::string& name : forgotten) ForgetKept(name);
}

void ForgetAllKept() {
  DropKeptFiles();
  streamsKnown = false;
  std::fill(std::begin(seenOnce), std::end(seenOnce), 0);
}

}  // namespace prsloom
