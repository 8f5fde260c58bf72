# The configuration of the test build, shared by scripts/test and bench/build_times.sh so the figure
# the benchmark prints is the cost of the build the tests run on.
# -O0, not -O1: the sanitizers keep every check without the optimiser, the build costs about 30 % less
# CPU time, and the unit tests take about a tenth longer (they wait on sockets and timers, not the CPU).
# -g1 keeps file and line in the sanitizers' reports.
# The libraries compile in batches of sources of one folder (a unity build, cmake/Quorlith.cmake): the
# headers a batch shares are read once, which takes about an eighth off the whole build.
QL_TEST_BUILD_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BUILD_TESTS=ON
  -DQL_WARNINGS_AS_ERRORS=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" -DQL_UNITY_BUILD=ON)

# The gate's second build: the libraries, the application and the stand-in optimised as a release is
# (-O2, no sanitizers), one unit per source as the project's default configuration compiles them. The
# batches of the test build let a source lean on a header another source of its batch included; this
# build fails on such a source. The tests are left out: they compile one unit per file in the test
# build already.
QL_PLAIN_BUILD_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQL_BUILD_TESTS=OFF
  -DQL_WARNINGS_AS_ERRORS=ON -DQL_UNITY_BUILD=OFF)
