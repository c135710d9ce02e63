// prsloom-site import in a build without the document readers: it says so.
#include "site/site_import.h"

namespace prsloom {

ImportResult ImportSite(const std::string&, const std::string&) {
  ImportResult result;
  result.Problems.push_back(
      "import is left out of this build: it reads _config.yml and hugo.toml with the YAML, TOML "
      "and "
      "JSON readers (Debian: libfyaml-dev, libtomlplusplus-dev, nlohmann-json3-dev)");
  return result;
}

}  // namespace prsloom
