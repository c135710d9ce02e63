#include "formats/yaml_reader.h"

#include <libfyaml.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace prsloom {

namespace {

// The library's parser works from a stack of states, not by recursion, and
// gives one event at a time; the tree is built here on a stack of our own.
struct Frame {
  DocNode Node;
  std::string Anchor;
  std::string Key;  // a map's key waiting for its value
  bool HasKey = false;
  bool KeyPlain = false;  // the waiting key was written plain (for "<<")
  bool HasMerge = false;  // a plain "<<" key is among the members
  std::size_t Count = 1;  // the nodes of this subtree
  unsigned long Height = 1;  // the lists and maps on its longest path down
};

struct Anchored {
  DocNode Node;
  std::size_t Count = 0;
  unsigned long Height = 0;
};

std::string TokenText(fy_token* token) {
  if (token == nullptr) return {};
  std::size_t size = 0;
  const char* text = fy_token_get_text(token, &size);
  return text == nullptr ? std::string() : std::string(text, size);
}

void SetPlace(DocNode& node, fy_token* token) {
  if (token == nullptr) return;
  const fy_mark* mark = fy_token_start_mark(token);
  if (mark == nullptr) return;
  node.Line = static_cast<unsigned long>(mark->line) + 1;
  node.Column = static_cast<unsigned long>(mark->column) + 1;
}

bool IsPlainNull(const std::string& text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

// Turns the members of `map` under plain "<<" keys into the members that they
// merge in, where the map does not give the key itself.
void ApplyMerges(DocNode& map, const std::vector<bool>& plainKeys) {
  std::unordered_set<std::string> own;
  for (std::size_t i = 0; i < map.Members.size(); ++i) {
    if (!(plainKeys[i] && map.Members[i].first == "<<")) own.insert(map.Members[i].first);
  }
  std::vector<std::pair<std::string, DocNode>> merged;
  for (std::size_t i = 0; i < map.Members.size(); ++i) {
    auto& [key, value] = map.Members[i];
    if (!(plainKeys[i] && key == "<<")) {
      merged.push_back(std::move(map.Members[i]));
      continue;
    }
    std::vector<DocNode*> sources;
    if (value.Type == DocNode::Kind::Map) sources.push_back(&value);
    if (value.Type == DocNode::Kind::List) {
      for (DocNode& item : value.Items) {
        if (item.Type == DocNode::Kind::Map) sources.push_back(&item);
      }
    }
    for (DocNode* source : sources) {
      for (auto& member : source->Members) {
        if (own.insert(member.first).second) merged.push_back(std::move(member));
      }
    }
  }
  map.Members = std::move(merged);
}

class YamlBuilder {
 public:
  explicit YamlBuilder(std::size_t textSize) : budget_(4 * textSize + 1024) {}

  // Handles one event; false with `error` set when the document cannot be taken.
  bool Take(const fy_event& event, DocError& error) {
    switch (event.type) {
      case FYET_DOCUMENT_START:
        if (documents_++ > 0)
          return Fail(event.document_start.document_start, error, "more than one document");
        return true;
      case FYET_MAPPING_START:
        return Open(DocNode::Kind::Map, event.mapping_start.anchor,
                    event.mapping_start.mapping_start, error);
      case FYET_SEQUENCE_START:
        return Open(DocNode::Kind::List, event.sequence_start.anchor,
                    event.sequence_start.sequence_start, error);
      case FYET_MAPPING_END:
      case FYET_SEQUENCE_END:
        return Close(error);
      case FYET_SCALAR:
        return Scalar(event, error);
      case FYET_ALIAS:
        return Alias(event, error);
      default:
        return true;
    }
  }

  DocNode TakeRoot() { return std::move(root_); }

 private:
  bool Fail(fy_token* token, DocError& error, std::string message) {
    DocNode place;
    SetPlace(place, token);
    error = {place.Line, place.Column, std::move(message)};
    return false;
  }

  bool Open(DocNode::Kind kind, fy_token* anchor, fy_token* start, DocError& error) {
    if (!stack_.empty() && stack_.back().Node.Type == DocNode::Kind::Map && !stack_.back().HasKey) {
      return Fail(start, error, "a key that is a list or a map");
    }
    if (stack_.size() >= MaxDocDepth) {
      return Fail(start, error,
                  "lists and maps nested more than " + std::to_string(MaxDocDepth) + " deep");
    }
    Frame frame;
    frame.Node.Type = kind;
    SetPlace(frame.Node, start);
    frame.Anchor = TokenText(anchor);
    stack_.push_back(std::move(frame));
    plainKeys_.emplace_back();
    return Spend(1, start, error);
  }

  bool Close(DocError& error) {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    std::vector<bool> plainKeys = std::move(plainKeys_.back());
    plainKeys_.pop_back();
    if (frame.HasMerge) ApplyMerges(frame.Node, plainKeys);
    return Place(std::move(frame.Node), frame.Count, frame.Height, frame.Anchor, true, nullptr,
                 error);
  }

  bool Scalar(const fy_event& event, DocError& error) {
    const fy_event_scalar_data& scalar = event.scalar;
    DocNode node;
    node.Text = TokenText(scalar.value);
    SetPlace(node, scalar.value);
    const fy_scalar_style style = fy_token_scalar_style(scalar.value);
    // The library's place of a quoted scalar is that of its first character.
    if ((style == FYSS_SINGLE_QUOTED || style == FYSS_DOUBLE_QUOTED) && node.Column > 1) {
      --node.Column;
    }
    const std::string tag = TokenText(scalar.tag);
    const bool plain = style == FYSS_PLAIN && tag.empty();
    node.Quoted = !plain && (style != FYSS_PLAIN || tag == "!" || tag.ends_with("str"));
    node.Type = plain && IsPlainNull(node.Text) ? DocNode::Kind::Null : DocNode::Kind::Scalar;
    if (node.Type == DocNode::Kind::Null) node.Text.clear();
    const bool keyPlain = style == FYSS_PLAIN;
    return Place(std::move(node), 1, 0, TokenText(scalar.anchor), keyPlain, scalar.value, error);
  }

  bool Alias(const fy_event& event, DocError& error) {
    const std::string name = TokenText(event.alias.anchor);
    const auto found = anchors_.find(name);
    if (found == anchors_.end()) {
      return Fail(event.alias.anchor, error, "the alias *" + name + " names no anchor before it");
    }
    // A copy of a deep map put down deep again would pass the cap unseen.
    if (stack_.size() + found->second.Height > MaxDocDepth) {
      return Fail(event.alias.anchor, error,
                  "lists and maps nested more than " + std::to_string(MaxDocDepth) + " deep");
    }
    if (!Spend(found->second.Count, event.alias.anchor, error)) return false;
    DocNode copy = found->second.Node;
    return Place(std::move(copy), found->second.Count, found->second.Height, {}, false,
                 event.alias.anchor, error);
  }

  // Counts `count` more nodes against the budget, which aliases could
  // otherwise multiply past any memory.
  bool Spend(std::size_t count, fy_token* token, DocError& error) {
    if (count > budget_ - spent_) {
      return Fail(token, error,
                  "aliases expand to more than " + std::to_string(budget_) + " values");
    }
    spent_ += count;
    return true;
  }

  bool Place(DocNode node, std::size_t count, unsigned long height, const std::string& anchor,
             bool plain, fy_token* token, DocError& error) {
    if (!anchor.empty()) {
      if (!Spend(count, token, error)) return false;
      anchors_[anchor] = {node, count, height};
    }
    if (stack_.empty()) {
      root_ = std::move(node);
      return true;
    }
    Frame& top = stack_.back();
    top.Count += count;
    if (height + 1 > top.Height) top.Height = height + 1;
    if (top.Node.Line == 0) {
      top.Node.Line = node.Line;
      top.Node.Column = node.Column;
    }
    if (top.Node.Type == DocNode::Kind::List) {
      top.Node.Items.push_back(std::move(node));
    } else if (!top.HasKey) {
      top.Key = std::move(node.Text);
      top.KeyPlain = plain;
      top.HasKey = true;
    } else {
      if (top.KeyPlain && top.Key == "<<") top.HasMerge = true;
      plainKeys_.back().push_back(top.KeyPlain);
      top.Node.Members.emplace_back(std::move(top.Key), std::move(node));
      top.Key.clear();
      top.HasKey = false;
    }
    return true;
  }

  std::vector<Frame> stack_;
  std::vector<std::vector<bool>> plainKeys_;
  std::unordered_map<std::string, Anchored> anchors_;
  DocNode root_;
  int documents_ = 0;
  std::size_t budget_;
  std::size_t spent_ = 0;
};

struct ParserCloser {
  void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};
struct DiagCloser {
  void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};

// The length of the UTF-8 sequence at `at`, or 0 when it is no such sequence.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead > 0xF4 || length == 0 || at + length > text.size()) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool RequireText(std::string_view text, DocError& error) {
  unsigned long line = 1, column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length == 0 || text[at] == '\0') {
      error = {line, column, length == 0 ? "a byte that is no UTF-8" : "a NUL byte"};
      return false;
    }
    if (text[at] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    at += length;
  }
  return true;
}

// The library's own messages are collected, not printed.
void DropOutput(fy_diag*, void*, const char*, size_t) {}

}  // namespace

bool ReadYaml(std::string_view text, DocNode& out, DocError& error) {
  out = DocNode();
  error = DocError();
  fy_diag_cfg diagConfig;
  fy_diag_cfg_default(&diagConfig);
  diagConfig.fp = nullptr;
  diagConfig.output_fn = DropOutput;
  diagConfig.level = FYET_ERROR;
  std::unique_ptr<fy_diag, DiagCloser> diag(fy_diag_create(&diagConfig));
  if (diag != nullptr) fy_diag_set_collect_errors(diag.get(), true);
  fy_parse_cfg config{};
  config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_COLLECT_DIAG);
  config.diag = diag.get();
  std::unique_ptr<fy_parser, ParserCloser> parser(fy_parser_create(&config));
  if (diag == nullptr || parser == nullptr ||
      fy_parser_set_string(parser.get(), text.data(), text.size()) != 0) {
    error.Message = "the YAML parser could not start";
    return false;
  }
  // YAML is Unicode text without NUL. The library takes a NUL for the end of
  // the text, and some bytes that are no UTF-8 send its scanner round for
  // ever: such text is refused before it gets there.
  if (!RequireText(text, error)) return false;
  YamlBuilder builder(text.size());
  bool taken = true;
  while (fy_event* event = fy_parser_parse(parser.get())) {
    if (taken) taken = builder.Take(*event, error);
    fy_parser_event_free(parser.get(), event);
    if (!taken) return false;
  }
  if (fy_parser_get_stream_error(parser.get())) {
    void* iterator = nullptr;
    error.Message = "invalid YAML";
    if (fy_diag_error* first = fy_diag_errors_iterate(diag.get(), &iterator)) {
      // Unlike a mark's, the places of its messages count from 1.
      error.Line = first->line > 0 ? static_cast<unsigned long>(first->line) : 0;
      error.Column = first->column > 0 ? static_cast<unsigned long>(first->column) : 0;
      if (first->msg != nullptr) error.Message = first->msg;
    }
    return false;
  }
  out = builder.TakeRoot();
  return true;
}

}  // namespace prsloom
