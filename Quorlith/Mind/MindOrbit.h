#pragma once

#include "Quorlith/Mind/MindGraphMakers.h"

class AccountSession;

// The Mind page's graph card and full-screen graph, drawn by the orbit scene of the account.
namespace MindOrbit {
void fill(MindGraphMakers& makers, AccountSession& account);
}
