/*
 * Holds the single compiled copy of await for void tasks.
 */
#include "tests/support/Await.h"

template Outcome<void> await<void>(QCoro::Task<void> task, int watchdogMs);
