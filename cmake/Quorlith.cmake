# Shared helpers for the project's targets.

# The Qt and QCoro headers nearly every file includes, compiled once per target.
set(QL_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QPointer>
  <QtCore/QJsonValue> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <optional> <memory> <functional> <vector>)

# ql_library(name DIRS dir... LIBS lib...): a static library made of every source in the given folders.
# Files are found by glob so that adding a file to an area never needs a build-file edit.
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
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${QL_PCH_HEADERS})
endfunction()
