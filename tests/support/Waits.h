#pragma once

namespace QLTest {

// How long a test waits for a state that must come. A busy machine (a shared CI host, two gates at
// once) can take many times what a quiet one does, so the bound is far above any healthy run: only a
// state that never comes reaches it. A test whose subject is a time checks that time's lower end on
// the clock and waits this long for the upper one.
inline constexpr int waitMs = 60000;

}  // namespace QLTest
