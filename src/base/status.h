// The one result type of the companions' helpers: a failure says what was
// tried, on which file and why, and each program puts it in its own words at
// its edge. No helper of the base throws or ends the program.
#ifndef PRSLOOM_BASE_STATUS_H_
#define PRSLOOM_BASE_STATUS_H_

#include <string>
#include <utility>

namespace prsloom {

// Success, or a failure: `Action` ("read", "replace", "make the folder") on
// `Name`, for `Reason` (the system's words for an errno, or ours).
struct Status {
  std::string Action;
  std::string Name;
  std::string Reason;
  int Error = 0;  // the errno behind Reason, when the system gave it

  bool Ok() const { return Reason.empty(); }

  // "cannot ACTION NAME: REASON", the name shown on one line (ShownName).
  std::string Message() const;

  // "NAME: REASON", the name shown on one line.
  std::string NameAndReason() const;
};

// The failure of `action` on `name` for the system's reason `error`.
Status Failed(std::string action, std::string name, int error);

// The failure of `action` on `name` for a reason in our words.
Status FailedFor(std::string action, std::string name, std::string reason);

// A value, or the failure that stands in its place.
template <class T>
struct Result {
  T Value{};
  Status Failure;

  Result() = default;
  Result(T value) : Value(std::move(value)) {}          // NOLINT: a value is a result
  Result(Status failure) : Failure(std::move(failure)) {}  // NOLINT: so is a failure

  bool Ok() const { return Failure.Ok(); }
};

}  // namespace prsloom

#endif  // PRSLOOM_BASE_STATUS_H_
