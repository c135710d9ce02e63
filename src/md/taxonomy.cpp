/*
 * Groups the posts by the terms of one key and turns the groups into list and variable files.
 * CollectTerms checks the terms and builds a map by slug; TaxonomyFiles sorts its terms by name
 * and adds the files of each term, of the taxonomy, of its shares and of each post. Terms hold
 * pointers into the caller's posts, and the sorted list points into the map, so both must stay
 * unchanged until the files are built. Nothing is written to disk here: bad terms stop the run by
 * an exception while the result is still in memory.
 */
#include "md/taxonomy.h"

#include <algorithm>
#include <map>

#include "base/ascii_text.h"
#include "base/html_escape.h"
#include "base/shown_text.h"
#include "base/var_value.h"
#include "md/addresses.h"
#include "md/headings.h"
#include "md/list_parts.h"
#include "md/md_stop.h"
#include "md/pagination.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

struct Term {
  std::string Name;  // as first met
  std::string Slug;
  std::vector<const TaxonomyPost*> Posts;
};

[[noreturn]] void StopAtTerm(const TaxonomyPost& post, const std::string& key,
                             const std::string& term, std::string_view why) {
  std::string report = ShownName(post.Source) + ":" + DecimalText(post.Line) + ": the " +
                       ShownName(key) + " term \"" + ShownName(term) + "\" ";
  report += why;
  throw MdStop{report};
}

// The escaping order matters: HTML first, then ProtectValue, whose own escapes must not be escaped
// again.
std::string Line(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + ProtectValue(EscapeHtml(value, "'")) + "\r\n";
}

std::string TermVarText(const std::string& key, const std::string& folder, const Term& term,
                        const TaxonomyStyle& style) {
  const std::string name = ProtectValue(EscapeHtml(term.Name, "'"));
  // The words "for the" in place of "from" keep SourceOfVarFile from taking this for a post's
  // variable file, as its header must match exactly.
  std::string text = "; Written by prsloom-md for the " + key + " term " + ProtectValue(term.Slug) +
                     "; edits here are lost at its next run.\r\n";
  text += "term=" + name + "\r\n";
  text += "term_slug=" + term.Slug + "\r\n";
  text += "term_count=" + std::to_string(term.Posts.size()) + "\r\n";
  if (style.Addresses) {
    const Address page = TermAddress(key, term.Slug, style.Pretty);
    const Address feed = TermFeedAddress(key, term.Slug, style.Pretty);
    text += Line("taxonomy", key);
    text += Line("term_path", page.Path);
    text += Line("term_link", page.Link);
    text += Line("term_root", page.Root);
    text += Line("term_feed_path", feed.Path);
    text += Line("term_feed_link", feed.Link);
  }
  if (style.PerPage != 0) {
    // Names the list of pages that belongs to this term's own list, so the path must be built just
    // as TaxonomyFiles builds it.
    text += Line("term_pages", PagesListOf(folder + key + "/" + term.Slug + ".lst"));
  }
  return text;
}

// "categories" as a title: "Categories".
std::string TitleOf(const std::string& key) {
  // Only the first letter is raised, and only if it is ASCII: "blog_topics" becomes "Blog topics",
  // as "b" is 98 and 98 - 32 is "B".
  std::string title = key;
  for (char& c : title) {
    if (c == '_' || c == '-') c = ' ';
  }
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 32);
  return title;
}

std::string TaxonomyVarText(const std::string& key, const std::string& folder,
                            const TaxonomyStyle& style, const std::string& termsList) {
  const Address index = TaxonomyAddress(key, style.Pretty);
  std::string text = "; Written by prsloom-md for the taxonomy " + ProtectValue(key) +
                     "; edits here are lost at its next run.\r\n";
  text += Line("taxonomy", key);
  text += Line("taxonomy_title", TitleOf(key));
  text += Line("taxonomy_singular", SingularOf(key));
  // `termsList` differs between callers: the whole KEY.lst for the taxonomy itself, or the list of
  // one share.
  text += Line("taxonomy_terms", termsList);
  text += Line("taxonomy_folder", folder + key);
  text += Line("taxonomy_path", index.Path);
  text += Line("taxonomy_link", index.Link);
  text += Line("taxonomy_root", index.Root);
  return text;
}

// The terms of the listed posts by slug, each post once per term.
std::map<std::string, Term> CollectTerms(const std::string& key,
                                         const std::vector<TaxonomyPost>& posts) {
  std::map<std::string, Term> terms;
  std::map<std::string, const TaxonomyPost*> firstOf;  // the post that named each slug first
  for (const TaxonomyPost& post : posts) {
    // The terms of an unlisted post are neither checked nor counted.
    if (!post.Listed) continue;
    for (const std::string& name : post.Terms) {
      const std::string slug = UrlSlugOf(name);
      if (slug.empty()) StopAtTerm(post, key, name, "has no letters or digits to make its slug");
      // Measured after escaping, since the escaped form is what goes on the line and it may be
      // longer than the name.
      if (ProtectValue(EscapeHtml(name, "'")).size() > static_cast<std::size_t>(MaxFieldLen)) {
        StopAtTerm(post, key, name.substr(0, 40), "is too long to be a value");
      }
      Term& term = terms[slug];
      // The lookup above creates an empty term for a new slug. An empty Slug marks it as new for
      // sure, because empty slugs were stopped before.
      if (term.Slug.empty()) {
        term = Term{name, slug, {}};
        firstOf[slug] = &post;
      } else if (!EqualIgnoringAsciiCase(term.Name, name)) {
        StopAtTerm(post, key, name,
                   "has the slug \"" + slug + "\" of the term \"" + ShownName(term.Name) +
                       "\" of " + ShownName(firstOf[slug]->Source) +
                       ": two terms cannot share a page");
      }
      // Posts are handled one after another, so a repeat within a post can only be the last
      // pointer. A post tagged "Go" and "go" is thus counted once.
      if (term.Posts.empty() || term.Posts.back() != &post) term.Posts.push_back(&post);
    }
  }
  return terms;
}

std::string SlugsOf(const std::vector<std::string>& names) {
  std::string lines;
  std::vector<std::string> seen;
  for (const std::string& name : names) {
    const std::string slug = UrlSlugOf(name);
    // Repeats are dropped and the order of first use is kept, so that a post links to each of its
    // terms once.
    if (std::find(seen.begin(), seen.end(), slug) != seen.end()) continue;
    seen.push_back(slug);
    lines += slug + "\r\n";
  }
  return lines;
}

}  // namespace

std::string TaxonomyVarName(const std::string& key, const std::string& folder) {
  return folder + key + ".taxonomy.var";
}

std::string TaxonomyPartVarName(const std::string& key, const std::string& folder, std::size_t part) {
  // The share files lie in the same folder as the shares' lists: K.var beside K.lst.
  return PartsFolderOf(folder + key + ".lst") + std::to_string(part) + ".var";
}

std::vector<OutputFile> TaxonomyFiles(const std::string& key, const std::string& folder,
                                      const std::vector<TaxonomyPost>& posts,
                                      const TaxonomyStyle& style,
                                      std::vector<SitePage>* pages) {
  const std::map<std::string, Term> terms = CollectTerms(key, posts);
  std::vector<const Term*> byName;
  for (const auto& entry : terms) byName.push_back(&entry.second);
  // By name without regard to ASCII case, then byte by byte.
  std::stable_sort(byName.begin(), byName.end(), [](const Term* a, const Term* b) {
    const std::string lowerA = LowerAscii(a->Name), lowerB = LowerAscii(b->Name);
    return lowerA != lowerB ? lowerA < lowerB : a->Name < b->Name;
  });
  std::vector<OutputFile> files;
  std::string index;
  for (const Term* term : byName) {
    index += term->Slug + "\r\n";
    std::string list;
    std::vector<std::string> entries;
    // Keeps the order of `posts`, which gives each term's list the order of the main list.
    for (const TaxonomyPost* post : term->Posts) {
      list += post->VarName + "\r\n";
      if (style.PerPage != 0) entries.push_back(post->VarName);
    }
    const std::string listName = folder + key + "/" + term->Slug + ".lst";
    files.push_back({folder + key + "/" + term->Slug + ".var", TermVarText(key, folder, *term, style)});
    files.push_back({listName, list});
    if (pages != nullptr && style.Addresses) {
      // The texts say what asks for each path; they appear in the report when two pages clash.
      const std::string what = "the page of the " + key + " term \"" + term->Name + "\"";
      const Address first = TermAddress(key, term->Slug, style.Pretty);
      pages->push_back({first.Path, what});
      pages->push_back({TermFeedAddress(key, term->Slug, style.Pretty).Path, "the feed of the " + key + " term \"" + term->Name + "\""});
      // Rounds up: 25 posts at 10 a page give (25 + 9) / 10 = 3, so pages 2 and 3 are added after
      // the first. Without paging there is just the one page.
      const std::size_t count = style.PerPage == 0 || entries.empty() ? 1 : (entries.size() + style.PerPage - 1) / style.PerPage;
      for (std::size_t k = 2; k <= count; ++k) {
        pages->push_back({ListPageAddress(first, k, style.Pretty).Path, what + ", page " + std::to_string(k)});
      }
    }
    if (style.PerPage != 0) {
      // Gets the same first address as the pages recorded above; if the two differed, the clash
      // check would look at the wrong paths.
      for (OutputFile& page : PageFiles(listName, entries, style.PerPage,
                                        TermAddress(key, term->Slug, style.Pretty), style.Pretty)) {
        files.push_back(std::move(page));
      }
    }
  }
  if (style.Addresses) {
    if (pages != nullptr) pages->push_back({TaxonomyAddress(key, style.Pretty).Path, "the index of " + key});
    files.push_back({TaxonomyVarName(key, folder), TaxonomyVarText(key, folder, style, folder + key + ".lst")});
  }
  // The weight of a term is its number of posts, so that the shares come out even in posts and not
  // in terms. BalancedParts returns one share per term, counted from 0, while the file names count
  // from 1.
  if (style.Parts != 0) {
    std::vector<std::size_t> weights;
    for (const Term* term : byName) weights.push_back(term->Posts.size());
    const std::vector<std::size_t> partOf = BalancedParts(weights, style.Parts);
    const std::string parts = PartsFolderOf(folder + key + ".lst");
    for (std::size_t k = 0; k < style.Parts; ++k) {
      std::string share;
      for (std::size_t i = 0; i < byName.size(); ++i) {
        // Going through `byName` again for each share keeps the terms in name order within it. A
        // share that gets no term still has its list, an empty one.
        if (partOf[i] == k) share += byName[i]->Slug + "\r\n";
      }
      const std::string listName = parts + std::to_string(k + 1) + ".lst";
      if (style.Addresses)
        files.push_back({TaxonomyPartVarName(key, folder, k + 1), TaxonomyVarText(key, folder, style, listName)});
      files.push_back({listName, std::move(share)});
    }
  }
  files.push_back({folder + key + ".lst", index});
  for (const TaxonomyPost& post : posts) {
    // An unlisted post gets an empty list, so the file is there for each post. For a listed one
    // the slugs can't be empty, as CollectTerms has already stopped on such terms.
    files.push_back(
        {folder + key + "/of/" + post.Stem + ".lst", post.Listed ? SlugsOf(post.Terms) : ""});
  }
  return files;
}

}  // namespace prsloom
