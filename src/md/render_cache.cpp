#include "md/render_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/file_write.h"
#include "base/folder_list.h"
#include "md/md_stop.h"

namespace prsloom {

namespace {

constexpr std::string_view Magic = "prsloom-md render cache 3\n";
// The file: Magic, the two fingerprints, the count, the entries, then the
// hash of all that: a file cut short or damaged anywhere fails the last check.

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

// HashBytes of bytes that come in pieces, their total size known first.
struct PieceHash {
  std::uint64_t H;
  char Carry[8] = {};  // the bytes of a word not yet whole
  std::size_t Carried = 0;

  PieceHash(std::uint64_t size, std::uint64_t seed) : H(seed ^ (size * Multiplier)) {}

  void AddWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    word *= Multiplier;
    word ^= word >> 47;
    word *= Multiplier;
    H ^= word;
    H *= Multiplier;
  }
  void Add(std::string_view bytes) {
    if (Carried > 0) {
      const std::size_t take = std::min(8 - Carried, bytes.size());
      std::memcpy(Carry + Carried, bytes.data(), take);
      Carried += take;
      bytes.remove_prefix(take);
      if (Carried < 8) return;
      AddWord(Carry);
      Carried = 0;
    }
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) AddWord(bytes.data() + i);
    Carried = bytes.size() - i;
    std::memcpy(Carry, bytes.data() + i, Carried);
  }
  std::uint64_t Finish() {
    std::uint64_t last = 0;
    for (std::size_t k = 0; k < Carried; ++k) {
      last |= std::uint64_t{static_cast<unsigned char>(Carry[k])} << (8 * k);
    }
    H ^= last;
    H *= Multiplier;
    return Mix(H);
  }
};

}  // namespace

std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed) {
  PieceHash hash(bytes.size(), seed);
  hash.Add(bytes);
  return hash.Finish();
}

namespace {

// Reads what PutNumber and PutText wrote; past the end it gives zeros and
// empty texts and is no longer Good.
struct RecordReader {
  std::string_view In;
  bool Good = true;

  std::uint64_t Number(int bytes) {
    if (In.size() < static_cast<std::size_t>(bytes)) {
      Good = false;
      In = {};
      return 0;
    }
    return TakeNumber(In, bytes);
  }
  std::string_view Text() {
    const std::uint64_t size = Number(4);
    if (size > In.size()) {
      Good = false;
      In = {};
      return {};
    }
    const std::string_view text = In.substr(0, size);
    In.remove_prefix(size);
    return text;
  }
};

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size(), 4);
  out += text;
}

// A stamp's times tell the file system's tick: whole seconds, or two as FAT
// keeps them, leave no fraction; others tick in ns, or in the few ms of the
// kernel's coarse clock, which also lags the wall clock by as much.
constexpr std::int64_t Second = 1000000000;
constexpr std::int64_t FineMargin = Second / 10;
constexpr std::int64_t CoarseMargin = 3 * Second;

// Rounds the times of `stamp` down to whole seconds when the environment asks
// for it, as a file system that keeps no more gives them: so that tests can
// show what such a file system does.
void TakeWholeSecondsIfAsked(FileStamp& stamp) {
  static const bool asked = [] {
    const char* value = std::getenv("PRSLOOM_MD_WHOLE_SECOND_TIMES");
    return value != nullptr && *value == '1';
  }();
  if (!asked) return;
  stamp.ModifiedNs -= stamp.ModifiedNs % Second;
  stamp.ChangedNs -= stamp.ChangedNs % Second;
}

// The fixed part of an entry: the name's hash, three prints, the search
// line's hash, the body; then the front matter.
constexpr std::size_t FixedEntrySize = 8 * 5 + 8 * 3 + 4 * 2;

void PutEntry(std::string& out, std::uint64_t nameHash, const CachedPost& post) {
  PutNumber(out, nameHash, 8);
  PutNumber(out, post.MdPrint, 8);
  PutNumber(out, post.VarPrint, 8);
  PutNumber(out, post.InputsHash, 8);
  PutNumber(out, post.SearchLine, 8);
  PutNumber(out, post.Body.Key, 8);
  PutNumber(out, post.Body.BlocksHash, 8);
  PutNumber(out, post.Body.SummaryHash, 8);
  PutNumber(out, post.Body.BlocksSize, 4);
  PutNumber(out, post.Body.Words, 4);
  PutText(out, post.FrontMatter);
}

CachedPost TakeEntry(RecordReader& in) {
  CachedPost post;
  in.Number(8);  // the name's hash
  post.MdPrint = in.Number(8);
  post.VarPrint = in.Number(8);
  post.InputsHash = in.Number(8);
  post.SearchLine = in.Number(8);
  post.Body.Key = in.Number(8);
  post.Body.BlocksHash = in.Number(8);
  post.Body.SummaryHash = in.Number(8);
  post.Body.BlocksSize = static_cast<std::uint32_t>(in.Number(4));
  post.Body.Words = static_cast<std::uint32_t>(in.Number(4));
  post.FrontMatter = in.Text();
  return post;
}

}  // namespace

// A stamp cannot tell a file from the same file changed again within one tick
// of the file system's clock, with its size kept: a post saved, read by a run
// and saved again a moment later keeps every time that stat gives. Such a
// change can only follow a change as recent as the run, so a stamp is trusted
// only when both its times are older than the run's start by more than a
// tick; a file changed later is read again, by this run and by the next,
// until its times have aged. Taken before the file is read, the print is
// never newer than what the run read; a rename gives another inode, and any
// write or rename a newer change time.
std::uint64_t FolderContentsPrint(const std::string& name) {
  std::uint64_t print = HashBytes(name);
  if (KindOfPath(name) != PathKind::Folder) return print;
  Must(VisitFolderEntries(name, [&](const std::string& entry, PathKind kind) {
    if (kind != PathKind::File) return;
    print = HashBytes(entry, print);
    print = HashBytes(Must(ReadFileBytes(name + "/" + entry)), print);
  }));
  return print;
}

std::uint64_t FilePrint(const std::string& name, std::int64_t runStartNs) {
  std::optional<FileStamp> stamp = StampOfFile(name);
  if (!stamp) return 0;
  TakeWholeSecondsIfAsked(*stamp);
  const bool whole = stamp->ModifiedNs % Second == 0 && stamp->ChangedNs % Second == 0;
  const std::int64_t trustedBefore = runStartNs - (whole ? CoarseMargin : FineMargin);
  if (stamp->ModifiedNs >= trustedBefore || stamp->ChangedNs >= trustedBefore) return 0;
  std::string bytes;
  for (const std::uint64_t part :
       {stamp->Device, stamp->Inode, stamp->Size, static_cast<std::uint64_t>(stamp->ModifiedNs),
        static_cast<std::uint64_t>(stamp->ChangedNs)}) {
    PutNumber(bytes, part, 8);
  }
  const std::uint64_t print = HashBytes(bytes);
  return print != 0 ? print : 1;
}

std::string FieldsRecord(const std::vector<FrontField>& fields) {
  std::string out;
  PutNumber(out, fields.size(), 4);
  for (const FrontField& field : fields) {
    PutText(out, field.Key);
    PutText(out, field.Value);
    PutNumber(out, field.Items.size(), 4);
    for (const std::string& item : field.Items) PutText(out, item);
    PutNumber(out, field.IsList ? 1 : 0, 1);
    PutNumber(out, field.Line, 8);
  }
  return out;
}

std::vector<FrontField> FieldsOfRecord(std::string_view record) {
  RecordReader in{record};
  std::vector<FrontField> fields(std::min<std::uint64_t>(in.Number(4), record.size()));
  for (FrontField& field : fields) {
    field.Key = in.Text();
    field.Value = in.Text();
    field.Items.resize(std::min<std::uint64_t>(in.Number(4), in.In.size()));
    for (std::string& item : field.Items) item = in.Text();
    field.IsList = in.Number(1) != 0;
    field.Line = static_cast<unsigned long>(in.Number(8));
  }
  return fields;
}

RenderCache::RenderCache(std::string name, std::uint64_t renderPrint, std::uint64_t runPrint)
    : name_(std::move(name)), renderPrint_(renderPrint), runPrint_(runPrint) {
  recorded_ = Magic;
  PutNumber(recorded_, renderPrint_, 8);
  PutNumber(recorded_, runPrint_, 8);
  PutNumber(recorded_, 0, 8);  // the count, filled in by Save
  std::string file;
  if (KindOfPath(name_) == PathKind::File) {
    Result<std::string> read = ReadFileBytes(name_);
    if (!read.Ok()) return;  // an unreadable cache is no cache; Save reports what cannot be written
    file = std::move(read.Value);
  }
  std::string_view in = file;
  if (in.size() < Magic.size() + 32 || in.substr(0, Magic.size()) != Magic) return;
  std::string_view checked = in.substr(in.size() - 8);
  const std::uint64_t checksum = TakeNumber(checked, 8);
  if (HashBytes(in.substr(0, in.size() - 8)) != checksum) return;
  RecordReader reader{in.substr(Magic.size(), in.size() - 8 - Magic.size())};
  if (reader.Number(8) != renderPrint_) return;
  const bool printsHold = reader.Number(8) == runPrint_;
  const std::uint64_t entries = reader.Number(8);
  if (entries > reader.In.size() / FixedEntrySize) return;
  std::vector<Entry> found(entries);
  // The checksum vouches for the bytes; the reader, which stops at the end,
  // for what a bug could have made of them.
  for (Entry& entry : found) {
    entry.At = file.size() - 8 - reader.In.size();
    RecordReader nameHash{reader.In};
    entry.NameHash = nameHash.Number(8);
    TakeEntry(reader);
    if (!reader.Good) return;
  }
  if (!reader.In.empty()) return;
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.NameHash < b.NameHash; });
  found_ = std::move(found);
  file_ = std::move(file);
  fileChecksum_ = checksum;
  printsHold_ = printsHold;
}

std::optional<CachedPost> RenderCache::Find(std::string_view source) const {
  const std::uint64_t nameHash = HashBytes(source);
  const auto at = std::lower_bound(
      found_.begin(), found_.end(), nameHash,
      [](const Entry& entry, std::uint64_t hash) { return entry.NameHash < hash; });
  if (at == found_.end() || at->NameHash != nameHash) return std::nullopt;
  RecordReader in{std::string_view(file_).substr(at->At)};
  CachedPost post = TakeEntry(in);
  if (!printsHold_) post.MdPrint = post.VarPrint = 0;
  return post;
}

void RenderCache::Record(std::string_view source, const CachedPost& entry) {
  if (!streamFailure_.Ok()) return;  // Save reports it
  PutEntry(recorded_, HashBytes(source), entry);
  ++recordedCount_;
  if (recorded_.size() >= StreamBlock) StreamRecorded();
}

// The entries go to a temporary file beside the cache as they come, a block
// at a time, so that the new file is never held whole. Where no temporary
// file can be made there (its folder is yet to be made, say) they are held,
// and Save writes them as it writes a small file; a write that fails is
// reported by Save, and the rest is not kept.
void RenderCache::StreamRecorded() {
  if (!triedStream_) {
    triedStream_ = true;
    Result<PendingFile> started = StartFile(name_);
    if (!started.Ok()) return;  // held, as a small file is
    stream_ = std::move(started.Value);
    streaming_ = true;
  }
  if (!streaming_) return;
  if (Status appended = stream_.Append(recorded_); !appended.Ok()) streamFailure_ = appended;
  streamed_ += recorded_.size();
  recorded_.clear();
}

void RenderCache::Save() {
  std::vector<Entry>().swap(found_);
  Must(streamFailure_);
  if (streaming_) {
    SaveStreamed();
    return;
  }
  std::string out = std::move(recorded_);
  for (int i = 0; i < 8; ++i) {
    out[Magic.size() + 16 + static_cast<std::size_t>(i)] =
        static_cast<char>((recordedCount_ >> (8 * i)) & 0xFF);
  }
  const std::uint64_t checksum = HashBytes(out);
  PutNumber(out, checksum, 8);
  // The file's checksum covers all of it: the same checksum and size are the same file.
  const bool same = out.size() == file_.size() && checksum == fileChecksum_;
  std::string().swap(file_);
  if (same) return;
  const std::size_t slash = name_.rfind('/');
  if (slash != std::string::npos) Must(MakeFolders(name_.substr(0, slash + 1)));
  Must(ReplaceFile(name_, out));
}

void RenderCache::SaveStreamed() {
  Must(stream_.Append(recorded_));
  const std::uint64_t size = streamed_ + recorded_.size();
  std::string().swap(recorded_);
  std::string count;
  PutNumber(count, recordedCount_, 8);
  Must(stream_.WriteAt(Magic.size() + 16, count));
  PieceHash hash(size, 0);
  Must(stream_.ReadBack([&](std::string_view block) { hash.Add(block); }));
  const std::uint64_t checksum = hash.Finish();
  const bool same = size + 8 == file_.size() && checksum == fileChecksum_;
  std::string().swap(file_);
  if (same) return;  // the temporary file goes with stream_
  std::string tail;
  PutNumber(tail, checksum, 8);
  Must(stream_.Append(tail));
  Must(stream_.Commit());
}

}  // namespace prsloom
