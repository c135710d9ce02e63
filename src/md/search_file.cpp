#include "md/search_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/shown_text.h"
#include "md/md_options.h"
#include "md/md_stop.h"
#include "md/render_cache.h"

namespace prsloom {

namespace {

constexpr std::size_t Block = std::size_t{1} << 20;
constexpr std::uint64_t LineSeed = 0x5eac41dec5ULL;

// Reads into `into` at most `size` bytes from `at`; gives the bytes read,
// fewer only at the end of the file.
std::size_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t at, const std::string& name) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Stop("cannot read " + ShownName(name) + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::uint64_t SearchIndexFile::HashOfLine(std::string_view line) {
  const std::uint64_t hash = HashBytes(line, LineSeed);
  return hash != 0 ? hash : 1;
}

SearchIndexFile::SearchIndexFile(std::string name) : name_(std::move(name)) {
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;  // none yet, or none to read: made whole
  struct stat info;
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  Scan();
}

SearchIndexFile::~SearchIndexFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The file is "[", then each line after a line end, with a comma ending all
// but the last, then a line end, "]" and a line end. Its pieces between line
// ends are taken as they come: each but the first and the last two is a
// line and its comma.
void SearchIndexFile::Scan() {
  struct Piece {
    OldLine Line;
    bool Comma = false;
  };
  std::vector<Piece> pieces;
  std::string carry;  // a piece begun in an earlier block
  std::uint64_t pieceAt = 0;
  bool first = true;
  bool good = true;
  auto take = [&](std::string_view piece) {
    if (first) {
      first = false;
      good = piece == "[";
      return;
    }
    Piece next;
    next.Comma = !piece.empty() && piece.back() == ',';
    if (next.Comma) piece.remove_suffix(1);
    next.Line = {HashOfLine(piece), pieceAt, piece.size()};
    pieces.push_back(next);
  };
  std::string block(Block, '\0');
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t got = ReadAt(fd_, block.data(), block.size(), at, name_);
    if (got == 0) break;
    std::string_view rest(block.data(), got);
    std::uint64_t restAt = at;
    at += got;
    while (good) {
      const std::size_t end = rest.find('\n');
      if (end == std::string_view::npos) {
        carry.append(rest);
        break;
      }
      if (carry.empty()) {
        take(rest.substr(0, end));
      } else {
        carry.append(rest.substr(0, end));
        take(carry);
        carry.clear();
      }
      rest.remove_prefix(end + 1);
      restAt += end + 1;
      pieceAt = restAt;
    }
    if (!good) return;
  }
  // The last piece is "]", after which the file ends.
  if (!carry.empty() || pieces.empty() || pieces.back().Comma ||
      pieces.back().Line.Hash != HashOfLine("]") || pieces.back().Line.Size != 1) {
    return;
  }
  pieces.pop_back();
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].Comma != (k + 1 < pieces.size())) return;
  }
  old_.reserve(pieces.size());
  for (const Piece& piece : pieces) old_.push_back(piece.Line);
  byHash_.resize(old_.size());
  for (std::size_t k = 0; k < old_.size(); ++k) byHash_[k] = static_cast<std::uint32_t>(k);
  std::sort(byHash_.begin(), byHash_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return old_[a].Hash < old_[b].Hash; });
  valid_ = true;
}

const SearchIndexFile::OldLine* SearchIndexFile::Find(std::uint64_t hash) const {
  const auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                                   [&](std::uint32_t k, std::uint64_t h) { return old_[k].Hash < h; });
  return at != byHash_.end() && old_[*at].Hash == hash ? &old_[*at] : nullptr;
}

bool SearchIndexFile::Holds(std::uint64_t hash) const { return Find(hash) != nullptr; }

std::string_view SearchIndexFile::OldBytes(const OldLine& line) {
  if (line.At < windowAt_ || line.At + line.Size > windowAt_ + window_.size()) {
    window_.resize(std::max<std::uint64_t>(line.Size, Block));
    windowAt_ = line.At;
    window_.resize(ReadAt(fd_, window_.data(), window_.size(), line.At, name_));
  }
  const std::string_view bytes =
      line.At + line.Size <= windowAt_ + window_.size()
          ? std::string_view(window_).substr(line.At - windowAt_, line.Size)
          : std::string_view();
  if (bytes.size() != line.Size || HashOfLine(bytes) != line.Hash) {
    Stop(ShownName(name_) + " changed while this run read it");
  }
  return bytes;
}

void SearchIndexFile::Put(std::string_view bytes) {
  outBuffer_ += bytes;
  if (outBuffer_.size() >= Block) {
    Must(out_.Append(outBuffer_));
    outBuffer_.clear();
  }
}

// The file's own first lines, up to the one that differs, then the rest as it comes.
void SearchIndexFile::StartWriting() {
  same_ = false;
  out_ = Must(StartFile(name_));
  Put("[");
  for (std::size_t k = 0; k < added_; ++k) {
    Put(k == 0 ? "\n" : ",\n");
    Put(OldBytes(old_[k]));
  }
}

void SearchIndexFile::Add(std::uint64_t hash, std::string_view line) {
  if (same_) {
    if (valid_ && added_ < old_.size() && old_[added_].Hash == hash &&
        (line.empty() || line.size() == old_[added_].Size)) {
      ++added_;
      return;
    }
    StartWriting();
  }
  Put(added_ == 0 ? "\n" : ",\n");
  ++added_;
  if (!line.empty()) {
    Put(line);
    return;
  }
  const OldLine* kept = Find(hash);
  if (kept == nullptr) Stop(ShownName(name_) + " changed while this run read it");
  Put(OldBytes(*kept));
}

void SearchIndexFile::Commit() {
  if (same_ && valid_ && added_ == old_.size()) return;  // it holds these lines already
  if (same_) StartWriting();
  Put("\n]\n");
  Must(out_.Append(outBuffer_));
  std::string().swap(outBuffer_);
  Must(out_.Commit());
}

}  // namespace prsloom
