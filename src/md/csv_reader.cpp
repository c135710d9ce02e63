/*
 * Parses CSV text with libcsv and turns the rows into a list of maps. ReadCsv feeds the parser
 * line by line; TakeField and TakeRow, called back during that feeding, gather fields and rows in
 * one CsvRead. The header is checked and the tree built only once the whole text has been parsed.
 */
#include "md/csv_reader.h"

#include <csv.h>

#include <string>
#include <vector>

namespace prsloom {

namespace {

struct CsvRead {
  std::vector<std::string> Fields;              // of the row being read
  std::vector<std::vector<std::string>> Rows;   // every row, the header first
  std::vector<unsigned long> RowLines;          // the line on which each ended
  unsigned long Line = 1;                       // of the text being fed
};

// The bytes are copied at once, since libcsv reuses its buffer for the next field.
void TakeField(void* bytes, std::size_t size, void* data) {
  auto* read = static_cast<CsvRead*>(data);
  read->Fields.emplace_back(static_cast<const char*>(bytes), size);
}

void TakeRow(int, void* data) {
  auto* read = static_cast<CsvRead*>(data);
  // Moving takes the fields without a copy; the clear below puts the vector back into a known
  // empty state for the next row.
  read->Rows.push_back(std::move(read->Fields));
  read->RowLines.push_back(read->Line);
  read->Fields.clear();
}

bool Fail(DocError& error, unsigned long line, std::string message) {
  error.Line = line;
  error.Column = 0;
  error.Message = std::move(message);
  return false;
}

}  // namespace

bool CsvReaderBuilt() { return true; }

bool ReadCsv(std::string_view text, DocNode& out, DocError& error) {
  // Left in, the mark would become part of the first column's name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  csv_parser parser;
  // CSV_STRICT refuses a misplaced quote, and CSV_STRICT_FINI a quoted field still open when the
  // text ends.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    return Fail(error, 0, "the CSV reader could not start");
  }
  CsvRead read;
  // A line at a time, so that each row is known by the line it ends on.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::size_t fed = csv_parse(&parser, text.data() + start, end - start, TakeField,
                                      TakeRow, &read);
    if (fed != end - start) {
      const std::string why = csv_strerror(csv_error(&parser));
      csv_free(&parser);
      return Fail(error, read.Line, why);
    }
    if (text[end - 1] == '\n') ++read.Line;
    start = end;
  }
  // A last row without a line end reaches TakeRow only through this call.
  const int finished = csv_fini(&parser, TakeField, TakeRow, &read);
  const std::string why = finished != 0 ? csv_strerror(csv_error(&parser)) : "";
  csv_free(&parser);
  if (finished != 0) return Fail(error, read.Line, why);
  // From here on `out` is changed even if a check below fails, so it counts only when the result
  // is true.
  out = DocNode();
  out.Type = DocNode::Kind::List;
  out.Line = out.Column = 1;
  if (read.Rows.empty()) return true;
  const std::vector<std::string>& header = read.Rows[0];
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i].empty()) return Fail(error, read.RowLines[0], "column " + std::to_string(i + 1) + " has no name");
    for (std::size_t j = 0; j < i; ++j) {
      if (header[j] == header[i]) {
        return Fail(error, read.RowLines[0], "the column \"" + header[i] + "\" is named twice");
      }
    }
  }
  for (std::size_t r = 1; r < read.Rows.size(); ++r) {
    const std::vector<std::string>& row = read.Rows[r];
    if (row.size() != header.size()) {
      return Fail(error, read.RowLines[r],
                  "a row of " + std::to_string(row.size()) + " fields under a header of " +
                      std::to_string(header.size()));
    }
    DocNode item;
    item.Type = DocNode::Kind::Map;
    item.Line = read.RowLines[r];
    item.Column = 1;
    for (std::size_t i = 0; i < row.size(); ++i) {
      DocNode field;
      field.Type = DocNode::Kind::Scalar;
      field.Text = row[i];
      // CSV has no types: the fields 12 and "12" give the same node.
      field.Quoted = true;
      field.Line = read.RowLines[r];
      field.Column = 1;
      item.Members.emplace_back(header[i], std::move(field));
    }
    out.Items.push_back(std::move(item));
  }
  return true;
}

}  // namespace prsloom
