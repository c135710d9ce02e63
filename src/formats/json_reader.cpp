/*
 * Reads JSON into a document tree through the event interface of nlohmann's parser, and writes
 * flat objects back as text. The parser pulls its bytes through an iterator that records lines and
 * columns as it advances; the builder that receives the events stamps each node with the place
 * recorded last. Open arrays and objects wait on a stack, and each moves into its parent when it
 * closes. Iterator and builder share one record of places, which must outlive the parse.
 */
#include "formats/json_reader.h"

#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace prsloom {

namespace {

// Where the parser is in the text. The library's parser gives no places to
// its events, so the iterator that it reads through keeps them: the start of
// the last string or bare value, and of the last "{" or "[".
struct Places {
  unsigned long Line = 1, Column = 0;  // of the last byte read
  unsigned long ValueLine = 0, ValueColumn = 0;
  unsigned long OpenLine = 0, OpenColumn = 0;
  bool InString = false, Escaped = false, AfterDelimiter = true;

  void Read(char c) {
    if (c == '\n') {
      ++Line;
      Column = 0;
      AfterDelimiter = true;
      return;
    }
    // UTF-8 continuation bytes (binary 10xxxxxx) do not count, so a two-byte letter moves the
    // column by one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++Column;
    if (InString) {
      if (Escaped) {
        Escaped = false;
      } else if (c == '\\') {
        Escaped = true;
      } else if (c == '"') {
        InString = false;
        AfterDelimiter = true;
      }
      return;
    }
    if (c == '"') {
      InString = true;
      ValueLine = Line;
      ValueColumn = Column;
    } else if (c == '{' || c == '[') {
      OpenLine = Line;
      OpenColumn = Column;
      AfterDelimiter = true;
    } else if (c == '}' || c == ']' || c == ',' || c == ':' || c == ' ' || c == '\t' || c == '\r') {
      // The parser must read one byte past a number to know that it has ended. Such a delimiter
      // leaves the value's place alone, so the number's event still finds its own start.
      AfterDelimiter = true;
    } else if (AfterDelimiter) {
      // Only the first byte of a bare value sets the place: for 12.5 that is the 1, and the rest
      // find AfterDelimiter false.
      ValueLine = Line;
      ValueColumn = Column;
      AfterDelimiter = false;
    }
  }
};

// Copies share one Places by pointer, so the parser may copy the iterator freely. Advancing is
// what records a byte, so each byte must be advanced over just once; two copies going over the
// same text would count it twice.
class PlaceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PlaceIterator(const char* at, Places* places) : at_(at), places_(places) {}
  reference operator*() const { return *at_; }
  PlaceIterator& operator++() {
    places_->Read(*at_);
    ++at_;
    return *this;
  }
  PlaceIterator operator++(int) {
    PlaceIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const PlaceIterator& other) const { return at_ == other.at_; }
  bool operator!=(const PlaceIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  Places* places_;
};

// Each handler returns true to go on; false ends the parse, with error_ already filled by the
// handler that refused.
class JsonBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  JsonBuilder(std::string_view text, const Places& places, DocError& error)
      : text_(text), places_(places), error_(error) {}

  bool null() override { return Value(DocNode::Kind::Null, {}, false); }
  bool boolean(bool value) override {
    return Value(DocNode::Kind::Scalar, value ? "true" : "false", false);
  }
  bool number_integer(number_integer_t value) override {
    return Value(DocNode::Kind::Scalar, std::to_string(value), false);
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Value(DocNode::Kind::Scalar, std::to_string(value), false);
  }
  // Keeps the text as written, so 1.10 does not turn into 1.1. Integers too large for 64 bits
  // arrive here as well and so keep all their digits.
  bool number_float(number_float_t, const string_t& text) override {
    return Value(DocNode::Kind::Scalar, text, false);
  }
  bool string(string_t& value) override {
    return Value(DocNode::Kind::Scalar, std::move(value), true);
  }
  // JSON text has no binary values; the interface demands the override.
  bool binary(binary_t&) override { return Value(DocNode::Kind::Null, {}, false); }
  bool start_object(std::size_t) override { return Open(DocNode::Kind::Map); }
  bool start_array(std::size_t) override { return Open(DocNode::Kind::List); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  // Waits in the slot of the innermost open object until Place takes it for the value that
  // follows.
  bool key(string_t& value) override {
    keys_.back() = std::move(value);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& failed) override {
    // The library's message starts with its own name and place: keep what it found.
    std::string message = failed.what();
    const std::size_t column = message.find("column ");
    const std::size_t colon = message.find(": ", column == std::string::npos ? 0 : column);
    if (colon != std::string::npos) message.erase(0, colon + 2);
    error_ = {1, 1, message};
    // `position` counts the bytes read, the one that failed included.
    for (std::size_t i = 0; i + 1 < position && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++error_.Line;
        error_.Column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++error_.Column;
      }
    }
    return false;
  }

  // Leaves root_ moved from, so it is for one call after a parse that succeeded.
  DocNode TakeRoot() { return std::move(root_); }

 private:
  bool Value(DocNode::Kind kind, std::string text, bool quoted) {
    DocNode node;
    node.Type = kind;
    node.Text = std::move(text);
    node.Quoted = quoted;
    node.Line = places_.ValueLine;
    node.Column = places_.ValueColumn;
    Place(std::move(node));
    return true;
  }

  bool Open(DocNode::Kind kind) {
    // The stack's size is the depth already open, so the 64th level is accepted and the 65th
    // refused.
    if (stack_.size() >= MaxDocDepth) {
      error_ = {places_.OpenLine, places_.OpenColumn,
                "arrays and objects nested more than " + std::to_string(MaxDocDepth) + " deep"};
      return false;
    }
    DocNode node;
    node.Type = kind;
    // Taken now, as inner brackets will overwrite the place before this node closes.
    node.Line = places_.OpenLine;
    node.Column = places_.OpenColumn;
    stack_.push_back(std::move(node));
    // keys_ grows and shrinks with stack_, so back() of both means the same container; a list's
    // slot stays unused.
    keys_.emplace_back();
    return true;
  }

  bool Close() {
    DocNode node = std::move(stack_.back());
    // Popped before Place runs, so that the top of the stack is then the parent, or the stack is
    // empty for the root.
    stack_.pop_back();
    keys_.pop_back();
    Place(std::move(node));
    return true;
  }

  void Place(DocNode node) {
    if (stack_.empty()) {
      root_ = std::move(node);
    } else if (stack_.back().Type == DocNode::Kind::List) {
      stack_.back().Items.push_back(std::move(node));
    } else {
      // Repeated keys are not merged: each becomes an entry of its own, in document order. The
      // moved-from key is filled again by the next key event.
      stack_.back().Members.emplace_back(std::move(keys_.back()), std::move(node));
    }
  }

  std::string_view text_;
  const Places& places_;
  DocError& error_;
  std::vector<DocNode> stack_;
  std::vector<std::string> keys_;
  DocNode root_;
};

}  // namespace

bool ReadJson(std::string_view text, DocNode& out, DocError& error) {
  out = DocNode();
  error = DocError();
  Places places;
  JsonBuilder builder(text, places, error);
  // sax_parse is strict by default, so anything but whitespace after the first value is a failure.
  const bool read =
      nlohmann::json::sax_parse(PlaceIterator(text.data(), &places),
                                PlaceIterator(text.data() + text.size(), &places), &builder);
  if (!read) {
    // `error` was cleared above, so an empty message means that no handler gave one.
    if (error.Message.empty()) error.Message = "invalid JSON";
    return false;
  }
  out = builder.TakeRoot();
  return true;
}

std::string WriteJsonObject(const std::vector<JsonMember>& members) {
  // The ordered type keeps members as they are added, where plain json would sort them by name. A
  // repeated name keeps its first position and takes the later value.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const JsonMember& member : members) {
    if (member.IsList) {
      object[member.Name] = member.Items;
    } else {
      object[member.Name] = member.Text;
    }
  }
  // -1 puts everything on one line, and false leaves UTF-8 unescaped. With `replace`, invalid
  // UTF-8 becomes U+FFFD; the default handler would throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace prsloom
