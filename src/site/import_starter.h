// The starter blog's files as an import changes them: the site values in
// site.var, the options in prsloom-md.args, a page block in all.mak for each
// page, and the files that the import adds beside them.
#ifndef PRSLOOM_SITE_IMPORT_STARTER_H_
#define PRSLOOM_SITE_IMPORT_STARTER_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "site/import_plan.h"

namespace prsloom {

// The starter's site.var with the source's title, description, url and
// author, in the starter's own line ends; tags_link for a pattern of folders.
std::string SiteVar(std::string_view starter, const ImportPlan& plan);

// The starter's prsloom-md.args with the source's pattern, taxonomies,
// pager size and --future.
std::string MarkdownArgs(std::string_view starter, const ImportPlan& plan,
                         const std::vector<std::string>& taxonomies);

// A starter script (the part of all.mak that makes it) with the block that
// makes the about page (from "%pages/about.var" through its "~page.tpl>"
// line) made once for each of `pageVars`, and kept for the starter's own
// about page when `keepAbout`; any other script as it is.
std::string AllMak(std::string_view starter, const std::vector<std::string>& pageVars,
                   bool keepAbout);

// A starter script with the feed made a second time as `name` right after
// its first ("~feed.tpl>out/feed.xml"), for the readers of an old feed
// address; any other script as it is.
std::string AddFeedCopy(std::string_view allMak, const std::string& name);

// The pages that a starter script always makes: "~x.tpl>out/NAME" with no reference in NAME.
std::set<std::string> FixedOutputs(std::string_view allMak);

// "pages/a.md" -> "pages/a.var": the variable file that prsloom-md writes.
std::string VarNameOf(const std::string& markdown);

// `lines`, each ended by LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The about page of a source that has none, and the blog's README.
std::string AboutPage(const SourceSite& site);
std::string Readme(const char* kind);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_STARTER_H_
