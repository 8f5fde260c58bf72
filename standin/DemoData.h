#pragma once

class Store;
struct Options;

// Fills the store with the demo: the signed-in person, the coffee roaster "Harbor & Pine Coffee"
// (five bots with looks, a main chat and three named chats with history, two approvals that wait, a
// card to answer, the day's brief) and a second, smaller business to switch to.
void seedDemo(Store& store, const Options& options);
