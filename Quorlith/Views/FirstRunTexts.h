#pragma once

#include <QString>
#include <optional>

// The count in a title of the form "Save N things I learned about ...", when it has that form.
[[nodiscard]] std::optional<int> learnedCount(const QString& title);
// "Saved. 1 note is in Mind." / "Saved. N notes are in Mind."
[[nodiscard]] QString notesInMindText(int count);
