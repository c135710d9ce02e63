/*
 * Lays a response's body out as a list of pieces, then answers reads at any offset from that list.
 * PlanBody moves the text and the inserted bytes out of the response and queues frame text and
 * source spans in sending order, adding up Size as it goes. ReadPlanned finds the piece an offset
 * falls in and copies its text, or goes to ReadSource, which hides whether the source is text or a
 * file with bytes inserted. No position is kept between reads, so the caller advances the offset
 * by what each call returned.
 */
#include "serve/body_plan.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace prsloom {
namespace {

void AddSpan(BodyPlan* plan, uint64_t from, uint64_t length) {
  BodyPiece piece;
  piece.From = from;
  piece.Length = length;
  plan->Pieces.push_back(std::move(piece));
  plan->Size += length;
}

void AddText(BodyPlan* plan, std::string text) {
  // Counted before the move below, after which the length of `text` can no longer be relied on.
  plan->Size += text.size();
  BodyPiece piece;
  piece.Text = std::move(text);
  plan->Pieces.push_back(std::move(piece));
}

std::string ContentRange(const ByteRange& range, uint64_t size) {
  return "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" +
         std::to_string(size);
}

// Reads `size` bytes of the file from `offset`; false when it fails or ends early.
bool ReadFileAt(int fd, uint64_t offset, char* buffer, size_t size) {
  while (size > 0) {
    ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended sooner than planned; that is a failure, since Size is already
    // settled.
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Copies `size` bytes of the source from `offset`: the text, or the file with
// the inserted bytes after its first InsertAt bytes.
bool ReadSource(const BodyPlan& plan, uint64_t offset, char* buffer, size_t size) {
  if (!plan.File) {
    memcpy(buffer, plan.Text.data() + offset, size);
    return true;
  }
  // Each turn copies from one region: the file before the insert, the insert, or the file after
  // it. With InsertAt 100 and 20 inserted bytes, a read of 50 at offset 90 takes 10 bytes of file,
  // the 20 inserted, then 20 from file offset 100.
  while (size > 0) {
    size_t count = 0;
    bool ok = true;
    if (offset < plan.InsertAt) {
      count = static_cast<size_t>(std::min<uint64_t>(size, plan.InsertAt - offset));
      ok = ReadFileAt(plan.File->Fd, offset, buffer, count);
    } else if (offset < plan.InsertAt + plan.Insert.size()) {
      size_t within = static_cast<size_t>(offset - plan.InsertAt);
      count = std::min(size, plan.Insert.size() - within);
      memcpy(buffer, plan.Insert.data() + within, count);
    } else {
      count = size;
      ok = ReadFileAt(plan.File->Fd, offset - plan.Insert.size(), buffer, count);
    }
    if (!ok) return false;
    buffer += count;
    size -= count;
    offset += count;
  }
  return true;
}

}  // namespace

uint64_t BodySize(const HttpResponse& response) {
  return response.BodyFile ? response.BodyFileSize + response.Insert.size()
                           : response.Body.size();
}

BodyPlan PlanBody(HttpResponse* response, const std::string& boundary) {
  BodyPlan plan;
  // Measured before the moves below take the strings that BodySize looks at.
  const uint64_t whole = BodySize(*response);
  plan.File = response->BodyFile;
  plan.FileSize = response->BodyFileSize;
  plan.Insert = std::move(response->Insert);
  // Clamped, so that the bytes before the insert never number more than the file's own.
  plan.InsertAt = std::min(response->InsertAt, plan.FileSize);
  if (!plan.File) plan.Text = std::move(response->Body);
  plan.ContentType = response->ContentType;
  if (response->Status != 206 || response->Ranges.empty()) {
    AddSpan(&plan, 0, whole);
  } else if (response->Ranges.size() == 1) {
    const ByteRange& range = response->Ranges.front();
    plan.ContentRange = ContentRange(range, whole);
    // Both ends are included, hence the 1: range 5-9 is 5 bytes.
    AddSpan(&plan, range.First, range.Last - range.First + 1);
  } else {
    for (const ByteRange& range : response->Ranges) {
      AddText(&plan, "--" + boundary + "\r\nContent-Type: " + response->ContentType +
                         "\r\nContent-Range: " + ContentRange(range, whole) + "\r\n\r\n");
      AddSpan(&plan, range.First, range.Last - range.First + 1);
      AddText(&plan, "\r\n");
    }
    AddText(&plan, "--" + boundary + "--\r\n");
    plan.ContentType = "multipart/byteranges; boundary=" + boundary;
  }
  return plan;
}

ssize_t ReadPlanned(const BodyPlan& plan, uint64_t offset, char* buffer, size_t size) {
  uint64_t start = 0;
  for (const BodyPiece& piece : plan.Pieces) {
    // An empty Text marks a span of the source. A span of length 0, as for an empty body, is
    // passed over and the read ends with 0.
    uint64_t length = piece.Text.empty() ? piece.Length : piece.Text.size();
    if (offset >= start + length) {
      start += length;
      continue;
    }
    uint64_t within = offset - start;
    // One call serves one piece at most, so a count below `size` need not mean the end of the
    // body.
    size_t count = static_cast<size_t>(std::min<uint64_t>(length - within, size));
    if (!piece.Text.empty()) {
      memcpy(buffer, piece.Text.data() + within, count);
    } else if (!ReadSource(plan, piece.From + within, buffer, count)) {
      return -1;
    }
    return static_cast<ssize_t>(count);
  }
  return 0;
}

}  // namespace prsloom
