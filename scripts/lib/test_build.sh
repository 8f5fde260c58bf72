# The configuration of the test build, shared by scripts/test and bench/build_times.sh so the figure
# the benchmark prints is the cost of the build the tests run on.
# -O0, not -O1: the sanitizers keep every check without the optimiser, the build costs about 30 % less
# CPU time, and the unit tests take about a tenth longer (they wait on sockets and timers, not the CPU).
# -g1 keeps file and line in the sanitizers' reports.
# The libraries compile in batches of sources of one folder (a unity build, cmake/Quorlith.cmake): the
# headers a batch shares are read once, which takes about an eighth off the whole build.
QL_TEST_BUILD_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BUILD_TESTS=ON
  -DQL_WARNINGS_AS_ERRORS=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" -DQL_UNITY_BUILD=ON)
