#pragma once

#include "Quorlith/Mind/MindGraphMakers.h"
#include "Quorlith/Mind/OrbitFull.h"

#include <functional>

class AccountSession;
class UiKit;

// The Mind page's graph card and full-screen graph, drawn by the orbit scene of the account. The
// full-screen graph opens a note in the reader the caller makes (the notes views sit above this area).
namespace MindOrbit {
using NoteReaderMaker = OrbitFull::NoteReaderMaker;
void fill(MindGraphMakers& makers, AccountSession& account, UiKit& kit, NoteReaderMaker noteReader);
}
