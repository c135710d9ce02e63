# cmake -DVERSION=... -DCHANGELOG=... [-DMAN_PAGE=...] -P version_check.cmake:
# the newest release in the changelog is the version of the build, and the
# man page's footer names it (or the placeholder the build replaces).
file(STRINGS "${CHANGELOG}" releases REGEX "^## \\[[0-9]")
list(GET releases 0 newest)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT newest MATCHES "^## \\[${version_pattern}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "the newest changelog entry '${newest}' is not version ${VERSION} with a date")
endif()
if(MAN_PAGE AND EXISTS "${MAN_PAGE}")
  file(STRINGS "${MAN_PAGE}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"prsloom (${version_pattern}|@PROJECT_VERSION@)\"")
    message(FATAL_ERROR "the man page's title line '${title}' does not name version ${VERSION}")
  endif()
endif()
