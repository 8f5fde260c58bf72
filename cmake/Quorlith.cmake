# Shared helpers for the project's targets.

# The Qt and QCoro headers nearly every file includes, compiled once per target.
set(QL_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QPointer>
  <QtCore/QJsonValue> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <optional> <memory> <functional> <vector>)

# ql_include_root(root SOURCE_DIR dir NAMES name...): a folder `root` in the build tree where each
# name is a link to the folder of that name under `dir`, so that `#include "<name>/..."` finds only
# the folders listed. A link to a folder that does not exist yet is harmless.
function(ql_include_root root)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;PREFIX" "NAMES" ${ARGN})
  file(MAKE_DIRECTORY "${root}/${ARG_PREFIX}")
  foreach(folder IN LISTS ARG_NAMES)
    file(CREATE_LINK "${ARG_SOURCE_DIR}/${folder}" "${root}/${ARG_PREFIX}/${folder}" SYMBOLIC)
  endforeach()
endfunction()

# ql_library(name DIRS dir... LIBS lib...): a static library made of every source in the given folders.
# Files are found by glob so that adding a file to an area never needs a build-file edit.
# The library exports only its own folders (as "Quorlith/<Area>/..."): a library sees the headers of
# the layers it links and of no other, so an include that climbs against the layers fails to build.
function(ql_library name)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # An area with no code yet still gives a library, so the layers link the same from day one.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "// ${name} has no sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  ql_include_root("${root}" SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}" PREFIX Quorlith NAMES ${ARG_DIRS})
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${QL_PCH_HEADERS})
  if(QL_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QL_UNITY_BUILD_BATCH})
    # A source's own unnamed namespace, seen from the batch that includes it, looks to GCC like one
    # declared in a header.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
