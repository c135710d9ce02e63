// The body of a response as it goes out: the whole text or file, one range of
// it, or its ranges each in a part of a multipart body, read a piece at a
// time into the sender's buffer, so that no body is ever held whole.
#ifndef PRSLOOM_SERVE_BODY_PLAN_H_
#define PRSLOOM_SERVE_BODY_PLAN_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serve/http_server.h"

namespace prsloom {

// A part of the body: text of our own (the frame of a multipart body), or a
// span of the source, which is the response's text or its file with the
// inserted bytes.
struct BodyPiece {
  std::string Text;
  uint64_t From = 0;
  uint64_t Length = 0;  // for a span of the source
};

struct BodyPlan {
  std::string Text;  // the source when there is no file
  std::shared_ptr<OpenFd> File;
  uint64_t FileSize = 0;
  std::string Insert;
  uint64_t InsertAt = 0;
  std::vector<BodyPiece> Pieces;
  uint64_t Size = 0;          // of all the pieces
  std::string ContentType;    // for a multipart body, its own type with the boundary
  std::string ContentRange;   // for one range, the Content-Range header's value
};

// The plan of the body of `response`, whose text is moved into the plan.
// `boundary` separates the parts of a multipart body.
BodyPlan PlanBody(HttpResponse* response, const std::string& boundary);

// Copies up to `size` bytes of the body from `offset` into `buffer`; returns
// how many (0 at the end), or -1 when the file cannot be read or has shrunk.
ssize_t ReadPlanned(const BodyPlan& plan, uint64_t offset, char* buffer, size_t size);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_BODY_PLAN_H_
