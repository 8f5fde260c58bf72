#pragma once

struct MessageRowContext;
class AccountSession;
class LiveTextBook;
class Navigator;

// Gives a conversation's rows the live work: the card under a reply that started a job (followed by the
// account's follower of that job), and the step list of a finished answer, rebuilt from the step lines
// its reply showed (from `book`) or the tools it used.
void addLiveWork(MessageRowContext& rows, Navigator& navigator, AccountSession& account, const LiveTextBook* book);
