/*
 * Groups posts by the slugs of their terms and builds the taxonomy's files in memory, leaving the
 * writing to the caller. CollectTerms validates and groups; TaxonomyFiles then sorts the terms by
 * name and makes their texts. Terms point into the caller's posts, so that vector must stay
 * unchanged until the files are made.
 */
#include "md/taxonomy.h"

#include <algorithm>
#include <map>

#include "md/headings.h"
#include "md/var_text.h"
#include "text/fatal_stop.h"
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
  std::string report = Printable(post.Source) + ":" + DecimalText(post.Line) + ": the " +
                       Printable(key) + " term \"" + Printable(term) + "\" ";
  report += why;
  throw FatalStop{report};
}

std::string TermVarText(const std::string& key, const Term& term) {
  // Escaping goes first: the other way round, the "&" of a reference such as "&#94;" would itself
  // become "&amp;".
  const std::string name = ProtectValue(EscapeHtml(term.Name));
  std::string text = "; Written by prsloom-md for the " + key + " term " + ProtectValue(term.Slug) +
                     "; edits here are lost at its next run.\r\n";
  text += "term=" + name + "\r\n";
  text += "term_slug=" + term.Slug + "\r\n";
  text += "term_count=" + std::to_string(term.Posts.size()) + "\r\n";
  return text;
}

// The terms of the listed posts by slug, each post once per term.
std::map<std::string, Term> CollectTerms(const std::string& key,
                                         const std::vector<TaxonomyPost>& posts) {
  std::map<std::string, Term> terms;
  for (const TaxonomyPost& post : posts) {
    if (!post.Listed) continue;
    for (const std::string& name : post.Terms) {
      const std::string slug = SlugOf(name);
      if (slug.empty()) StopAtTerm(post, key, name, "has no letters or digits to make its slug");
      // The size is measured after escaping, as the value is written: "a&b" counts as the 7 bytes
      // of "a&amp;b".
      if (ProtectValue(EscapeHtml(name)).size() > static_cast<std::size_t>(MaxFieldLen)) {
        StopAtTerm(post, key, name.substr(0, 40), "is too long to be a value");
      }
      Term& term = terms[slug];
      // An empty Slug marks an entry that the lookup has just created, since empty slugs were
      // stopped above. Later spellings with the same slug leave the first name in place.
      if (term.Slug.empty()) term = Term{name, slug, {}};
      // Posts are taken one after another, so if this post is already in the term's list it is the
      // last one there.
      if (term.Posts.empty() || term.Posts.back() != &post) term.Posts.push_back(&post);
    }
  }
  return terms;
}

// The slugs keep the order in which the post names its terms, and a slug met again is left out.
std::string SlugsOf(const std::vector<std::string>& names) {
  std::string lines;
  std::vector<std::string> seen;
  for (const std::string& name : names) {
    const std::string slug = SlugOf(name);
    if (std::find(seen.begin(), seen.end(), slug) != seen.end()) continue;
    seen.push_back(slug);
    lines += slug + "\r\n";
  }
  return lines;
}

}  // namespace

std::vector<OutputFile> TaxonomyFiles(const std::string& key, const std::string& folder,
                                      const std::vector<TaxonomyPost>& posts) {
  // This runs before any text is made, so a bad term stops the run with no partial result, and
  // SlugsOf meets no empty slug in a listed post.
  const std::map<std::string, Term> terms = CollectTerms(key, posts);
  std::vector<const Term*> byName;
  for (const auto& entry : terms) byName.push_back(&entry.second);
  // By name without regard to ASCII case, then byte by byte.
  std::stable_sort(byName.begin(), byName.end(), [](const Term* a, const Term* b) {
    // "apple" comes before "Zebra", though "Z" is the smaller byte; "Tags" and "tags" tie here,
    // and the byte comparison puts "Tags" first.
    const std::string lowerA = LowerAscii(a->Name), lowerB = LowerAscii(b->Name);
    return lowerA != lowerB ? lowerA < lowerB : a->Name < b->Name;
  });
  std::vector<OutputFile> files;
  std::string index;
  for (const Term* term : byName) {
    index += term->Slug + "\r\n";
    std::string list;
    for (const TaxonomyPost* post : term->Posts) list += post->VarName + "\r\n";
    files.push_back({folder + key + "/" + term->Slug + ".var", TermVarText(key, *term)});
    files.push_back({folder + key + "/" + term->Slug + ".lst", list});
  }
  files.push_back({folder + key + ".lst", index});
  // Every post gets its file, even one without terms or kept out of the lists, whose file is then
  // empty.
  for (const TaxonomyPost& post : posts) {
    files.push_back(
        {folder + key + "/of/" + post.Stem + ".lst", post.Listed ? SlugsOf(post.Terms) : ""});
  }
  return files;
}

}  // namespace prsloom
