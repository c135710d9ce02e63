// What the families of explanations share: the places of references, the
// chain that led to a stop, near names, and who asked for a file. Each
// family of stop has its routine here too; run/explain.cpp picks one.
#ifndef PRSLOOM_RUN_EXPLAIN_PARTS_H_
#define PRSLOOM_RUN_EXPLAIN_PARTS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/explanation.h"
#include "text/run_state.h"

namespace prsloom {

// Where the reference `ref` of the expansion `scan` stands: in the scan's
// own text or in the value of a variable.
Where PlaceOfRef(const ScanPlace& scan, const RefPlace& ref);

// FILE:LINE:COLUMN of `where`, as far as it is known.
std::string Located(const Where& where);

// The reference as written: its marker, its name made visible, its marker.
std::string RefText(const RefPlace& ref);

// Notes the steps from the context file's text to the last reference;
// `lastFailed`: that reference is the one that failed (`unpaired`: its "^"
// has no partner).
void Chain(Explanation& out, const std::vector<ScanPlace>& scans, bool lastFailed,
           bool unpaired = false);

// Why `wanted` is near `have`, or "" when it is not.
std::string NearReason(std::string_view wanted, std::string_view have);

// The field of a directive line that names a file for an operation of verb
// `childVerb`, and its column.
void FieldOfLine(char childVerb, std::string_view line, std::size_t& column, std::string& field);

// Names the line or the reference that started the operation at `depth`,
// after a head line of `severity` and `message` when `head` is true.
void Requester(Explanation& out, int depth, bool head, std::string_view severity,
               std::string_view message);

// The families, each for its kind of stop.
void ExplainBadLine(Explanation& out);
void ExplainReference(Explanation& out);
void ExplainFileNotFound(Explanation& out);
void ExplainNestingTooDeep(Explanation& out);
void ExplainUnknownOption(Explanation& out);
void ExplainOsFailure(Explanation& out, std::string_view report);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_EXPLAIN_PARTS_H_
