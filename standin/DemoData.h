#pragma once

class Store;
struct Options;

// Fills the store with the demo: the signed-in person, the coffee roaster "Harbor & Pine Coffee"
// (five bots with looks, a main chat and three named chats with history, two approvals that wait, a
// card to answer, the day's brief) and a second, smaller business to switch to.
void seedDemo(Store& store, const Options& options);

// The bots' own threads of the coffee roaster: Ledger's with a payment waiting for the owner, Scout's
// with a finished price check; and two computers seen before. Called by seedDemo.
struct Workspace;
void seedBotThreads(Workspace& ws);

// What the bots' detail screens show in the coffee roaster: events of every outcome with their costs,
// settled approvals of each status and notes people left about the bots. Called by seedDemo.
void seedBotDetails(Workspace& ws);
