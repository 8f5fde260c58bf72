#pragma once

#include <QString>
#include <optional>

// The short sentences with which the first run talks about itself and about what the bots learned.
// Pure functions; numbers are written in plain digits without grouping.

// The count in a title of the form "Save N things I learned about ...", when it has that form.
[[nodiscard]] std::optional<int> learnedCount(const QString& title);
// "Saved. 1 note is in Mind." / "Saved. N notes are in Mind."
[[nodiscard]] QString notesInMindText(int count);
// The done line of a read's third stage, from the counts of the answer's pages and written items.
[[nodiscard]] QString firstRunWorkTitle(int pages, int wrote);
// The title and the line of the sign-up step that lets a signed-out first bot move in.
[[nodiscard]] QString firstRunSaveTitle(const QString& botName);
[[nodiscard]] QString firstRunSignUpLine(const QString& botName);
