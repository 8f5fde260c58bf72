# The refresh checks over the stand-in's demo workspace, in parts by route group so that none takes
# more than two minutes: the case they share is compiled once, each part is an executable and a ctest
# entry of its own. (Included by tests/CMakeLists.txt: its targets are of that folder, as every test's.)
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_library(QuorlithRefreshKeepsCase STATIC ${dir}/RefreshKeepsCase.cpp ${dir}/RefreshKeepsCase.h ${dir}/ChangedAnswers.h)
target_link_libraries(QuorlithRefreshKeepsCase PUBLIC QuorlithTestSupport)
target_precompile_headers(QuorlithRefreshKeepsCase REUSE_FROM QuorlithTestMain)
# The case starts the stand-in: every part gets its path and builds it.
target_compile_definitions(QuorlithRefreshKeepsCase PUBLIC QL_STANDIN_BINARY="$<TARGET_FILE:quorlith-standin>")
add_dependencies(QuorlithRefreshKeepsCase quorlith-standin)

foreach(part ChatAndInbox Places MorePlaces Bots Pages Notes Computers Models Work Business Chat)
  set(target tst_RefreshKeeps${part})
  add_executable(${target} ${dir}/${target}.cpp)
  target_link_libraries(${target} PRIVATE QuorlithRefreshKeepsCase)
  target_precompile_headers(${target} REUSE_FROM QuorlithTestMain)
  ql_area_test(RefreshKeeps${part} ${target} RefreshKeeps)
endforeach()
