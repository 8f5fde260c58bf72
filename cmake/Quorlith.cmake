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

# ql_library(name DIRS dir... [EXCLUDE file...] LIBS lib...): a static library made of every source in
# the given folders but the files EXCLUDE names (paths relative to the folder that defines the library,
# built by a library of their own). Files are found by glob so that adding a file to an area never
# needs a build-file edit.
# The library exports only its own folders (as "Quorlith/<Area>/..."): a library sees the headers of
# the layers it links and of no other, so an include that climbs against the layers fails to build.
function(ql_library name)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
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
    ql_unity_groups(${name} ${sources})
  endif()
endfunction()

# ql_unity_groups(target source...): compiles the target's sources in batches that never cross a
# folder. A batch shares one translation unit, so the file-local helpers of its sources must not clash;
# sources of one area already share their vocabulary and headers, and a file added to one folder moves
# the batch boundaries of that folder only, where batches of the whole target would shift every batch
# after it and meet new neighbours anywhere in the tree.
# A folder's sources, in name order, fill a batch until the next would take it over
# QL_UNITY_BUILD_SIZE bytes of source or QL_UNITY_BUILD_BATCH sources. A source's size foretells its
# compile time fairly well (they go together about as closely as 0.8 in 1 across the libraries), so
# batches of large files stay small and no batch becomes the slowest compile of the build; a source
# larger than the budget is compiled by itself.
# A source that is heavy for its size (its own coroutine bodies and record templates) is listed in
# QL_UNITY_ALONE (paths relative to the folder that defines the library); it carries
# SKIP_UNITY_BUILD_INCLUSION and is compiled by itself.
function(ql_unity_groups target)
  set(folders)
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
    if(relative IN_LIST QL_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(folder "${relative}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND folders ${key})
    list(APPEND sources_${key} ${source})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(key IN LISTS folders)
    set(list ${sources_${key}})
    list(SORT list)
    set(batch 0)
    set(count 0)
    set(bytes 0)
    foreach(source IN LISTS list)
      file(SIZE "${source}" size)
      math(EXPR after "${bytes} + ${size}")
      if(count GREATER 0 AND (after GREATER QL_UNITY_BUILD_SIZE OR NOT count LESS QL_UNITY_BUILD_BATCH))
        math(EXPR batch "${batch} + 1")
        set(count 0)
        set(after ${size})
      endif()
      set(bytes ${after})
      math(EXPR count "${count} + 1")
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A source's own unnamed namespace, seen from the batch that includes it, looks to GCC like one
  # declared in a header.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# ql_link_closure(target out): every library `target` links, directly or through the libraries it
# links (their interfaces), each named once.
function(ql_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links)
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported)
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # "$<LINK_ONLY:Qt6::Core>" and the like still link the library they name.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# ql_forbid_link(target library...): fails the configuration when `target` links any of the libraries,
# even through another library.
function(ql_forbid_link target)
  ql_link_closure(${target} closure)
  foreach(forbidden IN LISTS ARGN)
    if(forbidden IN_LIST closure)
      message(FATAL_ERROR "${target} must not link ${forbidden}; it links: ${closure}")
    endif()
  endforeach()
endfunction()
