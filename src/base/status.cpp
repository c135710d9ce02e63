/*
 * Builds failures and puts them into words, making names printable only when a message is asked
 * for, so Name keeps its raw bytes.
 */
#include "base/status.h"

#include <cstring>

#include "base/shown_text.h"

namespace prsloom {

std::string Status::Message() const {
  return "cannot " + Action + " " + ShownName(Name) + ": " + Reason;
}

std::string Status::NameAndReason() const { return ShownName(Name) + ": " + Reason; }

Status Failed(std::string action, std::string name, int error) {
  return {std::move(action), std::move(name), std::strerror(error), error};
}

// `reason` must not be empty, since Ok() takes an empty Reason for success.
Status FailedFor(std::string action, std::string name, std::string reason) {
  return {std::move(action), std::move(name), std::move(reason), 0};
}

}  // namespace prsloom
