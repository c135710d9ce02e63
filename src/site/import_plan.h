// What an import takes from a Jekyll or Hugo site, and where each piece goes:
// the source's files sorted into posts, drafts, pages, static files and what
// is left out (with the reason), and each document's old and new address.
#ifndef PRSLOOM_SITE_IMPORT_PLAN_H_
#define PRSLOOM_SITE_IMPORT_PLAN_H_

#include <set>
#include <string>
#include <vector>

#include "site/import_address.h"
#include "site/import_config.h"
#include "site/import_files.h"
#include "site/import_front.h"
#include "site/tag_rewrite.h"

namespace prsloom {

enum class DocKind { Post, Draft, Page };

struct ImportDoc {
  DocKind Kind = DocKind::Post;
  std::string Source;  // beneath the source folder
  std::string Target;  // beneath the blog: "posts/2025-01-29-bees.md"
  std::string Bytes;   // as read, while the plan is made; empty after
  FrontMatter Front;   // its values too
  bool Draft = false;  // from _drafts/, or with "draft: true"
  PostFacts Facts;
  std::string OldAddress, NewAddress;  // from the top, without a leading "/"
  std::vector<AddedKey> Keys;          // added to its front matter
};

struct CopiedFile {
  std::string Source, Target;
  bool Unread = false;  // a post or page whose front matter could not be read
  bool Data = false;    // a data file, into the blog's data/
};

struct ImportPlan {
  SourceSite Site;
  std::string Pattern;  // the blog's --permalink
  std::vector<ImportDoc> Docs;
  std::vector<CopiedFile> Copies;
  std::vector<std::string> LeftOut;   // "PATH: why"
  std::vector<std::string> Notes;     // about the site as a whole
  std::vector<std::string> DocNotes;  // "PATH: ..." about one file
  std::vector<std::string> Problems;  // "PATH: reason": what could not be read
  TagContext Context;                 // the addresses and includes that tags refer to
};

// The posts, drafts, pages and static files of `files` (the source's
// regular files, from the top of the source), read beneath `source` one at a
// time: a document's bytes are let go once it is placed. The
// addresses are set, and the keys each document needs added: a draft's
// "draft", a page's "list" and pinned address, a redirect from an old
// address that the blog's pattern moves. `blogOutputs` are the files that
// the blog makes whatever it holds; a static file in their place is left out.
ImportPlan PlanImport(const SourceSite& site, const std::vector<std::string>& files,
                      const HeldFolder& source, const std::set<std::string>& blogOutputs);

// The extensions of Markdown files: .md .markdown .mdown .mkd .mkdn.
bool IsMarkdownName(const std::string& path);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_PLAN_H_
