# The configuration of the test build, shared by scripts/test and bench/build_times.sh so the figure
# the benchmark prints is the cost of the build the tests run on.
# -O0, not -O1: the sanitizers find the same faults without the optimiser, the build costs about 30 %
# less CPU time, and the suite runs about as fast (it waits on sockets and timers, not on the CPU).
# -g1 keeps file and line in the sanitizers' reports.
QL_TEST_BUILD_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BUILD_TESTS=ON
  -DQL_WARNINGS_AS_ERRORS=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1")
