# The document readers (src/formats/): YAML through libfyaml, TOML through
# toml++, JSON through nlohmann-json, one unit each, built as the static
# library prsloom_formats when all three are installed (Debian: libfyaml-dev,
# libtomlplusplus-dev, nlohmann-json3-dev). Sets PRSLOOM_FORMATS_BUILT; when
# one is missing, says which once and builds everything else without it.
set(PRSLOOM_FORMATS_BUILT OFF)
set(PRSLOOM_FORMATS_MISSING "")
if(WIN32)
  set(PRSLOOM_FORMATS_MISSING "a Linux build")
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PRSLOOM_FYAML QUIET IMPORTED_TARGET libfyaml)
    pkg_check_modules(PRSLOOM_TOMLPP QUIET IMPORTED_TARGET tomlplusplus)
  endif()
  find_package(nlohmann_json 3 CONFIG QUIET)
  if(NOT PRSLOOM_FYAML_FOUND)
    list(APPEND PRSLOOM_FORMATS_MISSING libfyaml-dev)
  endif()
  if(NOT PRSLOOM_TOMLPP_FOUND)
    list(APPEND PRSLOOM_FORMATS_MISSING libtomlplusplus-dev)
  endif()
  if(NOT nlohmann_json_FOUND)
    list(APPEND PRSLOOM_FORMATS_MISSING nlohmann-json3-dev)
  endif()
endif()

if(PRSLOOM_FORMATS_MISSING STREQUAL "")
  set(PRSLOOM_FORMATS_BUILT ON)
  add_library(prsloom_formats STATIC
    src/formats/yaml_reader.cpp
    src/formats/toml_reader.cpp
    src/formats/json_reader.cpp
    src/formats/flatten.cpp)
  target_include_directories(prsloom_formats PUBLIC src)
  target_link_libraries(prsloom_formats PRIVATE PkgConfig::PRSLOOM_FYAML
                        PkgConfig::PRSLOOM_TOMLPP nlohmann_json::nlohmann_json)
else()
  string(REPLACE ";" ", " missing "${PRSLOOM_FORMATS_MISSING}")
  message(STATUS "Document readers (YAML, TOML, JSON) left out: they need ${missing}")
endif()
