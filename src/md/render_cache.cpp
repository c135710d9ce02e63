#include "md/render_cache.h"

#include <algorithm>
#include <cstring>

#include "md/md_disk.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

constexpr std::string_view Magic = "prsloom-md render cache 1\n";
// The file: Magic, the fingerprint, the count, the entries, then the hash of
// all that: a file cut short or damaged anywhere fails the last check.
constexpr std::size_t EntrySize = 8 * 4 + 4 * 2;

constexpr std::uint64_t Multiplier = 0xc6a4a7935bd1e995ULL;

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t TakeNumber(std::string_view& in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(in[static_cast<std::size_t>(i)])} << (8 * i);
  }
  in.remove_prefix(static_cast<std::size_t>(bytes));
  return value;
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t h = seed ^ (bytes.size() * Multiplier);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    word *= Multiplier;
    word ^= word >> 47;
    word *= Multiplier;
    h ^= word;
    h *= Multiplier;
  }
  std::uint64_t last = 0;
  for (std::size_t k = 0; i + k < bytes.size(); ++k) {
    last |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
  }
  h ^= last;
  h *= Multiplier;
  return Mix(h);
}

namespace {

void PutEntry(std::string& out, std::uint64_t nameHash, const CachedBody& body) {
  PutNumber(out, nameHash, 8);
  PutNumber(out, body.Key, 8);
  PutNumber(out, body.BlocksHash, 8);
  PutNumber(out, body.SummaryHash, 8);
  PutNumber(out, body.BlocksSize, 4);
  PutNumber(out, body.Words, 4);
}

}  // namespace

RenderCache::RenderCache(std::string name, std::uint64_t fingerprint, std::size_t count)
    : name_(std::move(name)), fingerprint_(fingerprint) {
  recorded_.reserve(Magic.size() + 16 + count * EntrySize + 8);
  recorded_ = Magic;
  PutNumber(recorded_, fingerprint_, 8);
  PutNumber(recorded_, 0, 8);  // the count, filled in by Save
  std::string file;
  try {
    if (KindOfPath(name_) == PathKind::File) file = ReadFileBytes(name_);
  } catch (const FatalStop&) {
    return;  // an unreadable cache is no cache; Save reports what cannot be written
  }
  std::string_view in = file;
  if (in.size() < Magic.size() + 24 || in.substr(0, Magic.size()) != Magic) return;
  std::string_view checked = in.substr(in.size() - 8);
  const std::uint64_t checksum = TakeNumber(checked, 8);
  if (HashBytes(in.substr(0, in.size() - 8)) != checksum) return;
  in.remove_prefix(Magic.size());
  if (TakeNumber(in, 8) != fingerprint_) return;
  const std::uint64_t entries = TakeNumber(in, 8);
  if (entries > (in.size() - 8) / EntrySize || entries * EntrySize != in.size() - 8) return;
  found_.resize(entries);
  for (Entry& entry : found_) {
    entry.NameHash = TakeNumber(in, 8);
    entry.Body.Key = TakeNumber(in, 8);
    entry.Body.BlocksHash = TakeNumber(in, 8);
    entry.Body.SummaryHash = TakeNumber(in, 8);
    entry.Body.BlocksSize = static_cast<std::uint32_t>(TakeNumber(in, 4));
    entry.Body.Words = static_cast<std::uint32_t>(TakeNumber(in, 4));
  }
  std::sort(found_.begin(), found_.end(),
            [](const Entry& a, const Entry& b) { return a.NameHash < b.NameHash; });
  fileSize_ = file.size();
  fileChecksum_ = checksum;
}

const CachedBody* RenderCache::Find(std::string_view varName) const {
  const std::uint64_t nameHash = HashBytes(varName);
  const auto at = std::lower_bound(
      found_.begin(), found_.end(), nameHash,
      [](const Entry& entry, std::uint64_t hash) { return entry.NameHash < hash; });
  return at != found_.end() && at->NameHash == nameHash ? &at->Body : nullptr;
}

void RenderCache::Record(std::string_view varName, const CachedBody& entry) {
  PutEntry(recorded_, HashBytes(varName), entry);
  ++recordedCount_;
}

void RenderCache::Save() {
  std::vector<Entry>().swap(found_);
  std::string out = std::move(recorded_);
  for (int i = 0; i < 8; ++i) {
    out[Magic.size() + 8 + static_cast<std::size_t>(i)] =
        static_cast<char>((recordedCount_ >> (8 * i)) & 0xFF);
  }
  const std::uint64_t checksum = HashBytes(out);
  PutNumber(out, checksum, 8);
  // The file's checksum covers all of it: the same checksum and size are the same file.
  if (out.size() == fileSize_ && checksum == fileChecksum_) return;
  const std::size_t slash = name_.rfind('/');
  if (slash != std::string::npos) MakeFolders(name_.substr(0, slash + 1));
  ReplaceFile(name_, out);
}

}  // namespace prsloom
