/*
 * Splits work in two ways: ListPartFiles cuts a list into consecutive shares by count, and
 * BalancedParts assigns items by weight. Neither writes to disk; the caller gets file names with
 * their texts, or part numbers.
 */
#include "md/list_parts.h"

#include <algorithm>
#include <numeric>

namespace prsloom {

std::string PartsFolderOf(const std::string& listName) {
  const std::size_t slash = listName.rfind('/');
  const std::size_t dot = listName.rfind('.');
  // A dot in a folder's name is no ending: "a.b/posts" gives "a.b/posts.parts/".
  const bool dotted = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (dotted ? listName.substr(0, dot) : listName) + ".parts/";
}

std::vector<OutputFile> ListPartFiles(const std::string& listName,
                                      const std::vector<std::string>& entries, std::size_t parts) {
  std::vector<OutputFile> files;
  const std::string folder = PartsFolderOf(listName);
  std::size_t next = 0;
  for (std::size_t k = 0; k < parts; ++k) {
    // Seven entries in three parts give sizes 3, 2 and 2, which add up to the whole list, so
    // `next` never runs past it.
    const std::size_t size = entries.size() / parts + (k < entries.size() % parts ? 1 : 0);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += entries[next++] + "\r\n";
    files.push_back({folder + std::to_string(k + 1) + ".lst", std::move(text)});
  }
  return files;
}

std::vector<std::size_t> BalancedParts(const std::vector<std::size_t>& weights, std::size_t parts) {
  std::vector<std::size_t> order(weights.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  // Zero parts count as one, so there is a lightest part to find. Weights 3, 5, 4 in two parts
  // give parts 1, 0, 1 with loads 5 and 7.
  std::vector<std::size_t> load(parts == 0 ? 1 : parts, 0);
  std::vector<std::size_t> partOf(weights.size(), 0);
  for (const std::size_t item : order) {
    const std::size_t lightest =
        static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    partOf[item] = lightest;
    load[lightest] += weights[item];
  }
  return partOf;
}

}  // namespace prsloom
