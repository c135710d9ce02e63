// Where a page that nests deep is cut, so that the HTML parser, whose every
// end tag and many start tags walk the elements open at once, takes time
// linear in the page: an estimate of the open elements, made in one pass,
// cuts the page wherever PieceDepth more are open than at the last cut, or
// PieceFormatting more formatting elements wait to be opened again, and says
// in what element each piece lies.
#ifndef PRSLOOM_SITE_HTML_PIECES_H_
#define PRSLOOM_SITE_HTML_PIECES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

enum class HtmlSpace { Html, Svg, MathMl };

struct HtmlPiece {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::string Context;                // lower-case name of the element around it; "" for the first
  HtmlSpace Space = HtmlSpace::Html;  // the namespace of Context
  bool InCode = false;                // a <pre> or <code> is open around it
};

// Open elements that one piece may add to those around it, and formatting
// elements (<b>, <a>, <font>...) that it may leave without their end tag.
inline constexpr std::size_t PieceDepth = 256;
inline constexpr std::size_t PieceFormatting = 16;

// The pieces of `page`, in order, covering it whole: one piece, with no
// context, for a page that never holds PieceDepth elements open at once.
std::vector<HtmlPiece> SplitDeepPage(std::string_view page);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_HTML_PIECES_H_
