#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class Haptics;
class Preferences;
class QAbstractButton;

// Writing to the support team: the details that go with every message (this build, this system, the
// chosen workspace), the mail link that carries them, and the sheet shown when no mail app takes it.
namespace SupportContact {

// The support team's address, a value of the build (the row, the link, the sheet and the copy agree).
[[nodiscard]] QString address();
// The product's web site over https; the terms and privacy pages hang below it.
[[nodiscard]] QUrl siteUrl(const QString& path);

// What the details are made of, read afresh for every link and copy.
struct Facts {
    std::optional<QString> version;
    std::optional<QString> build;
    QString os;                       // the system's name as os-release gives it
    std::optional<QString> business;  // the chosen workspace; none when never chosen
    // This build, this computer and the workspace stored in `preferences`.
    [[nodiscard]] static Facts current(const Preferences& preferences);
};

// Three lines, no line feed at the end: app version and build ("?" when missing), the device, and the
// workspace ("not set" when none was chosen, nothing after the colon when it is empty).
[[nodiscard]] QString detailsText(const Facts& facts);
// mailto: the address, subject "quorlith help", body three line feeds then the details.
[[nodiscard]] QUrl mailUrl(const Facts& facts);
// The address, an empty line and the details: what the fallback sheet copies.
[[nodiscard]] QString copyText(const Facts& facts);

// Whether the desktop names an application for mail links. Opening a link reports success on this
// desktop even with none, so the settings page asks first and shows the fallback sheet instead.
// Whether the lookup's output names a mail application (a desktop entry).
[[nodiscard]] bool namesMailHandler(const QString& answer);
// The lookup, and how long it may take.
struct MailLookup {
    QString program = QStringLiteral("xdg-mime");
    QStringList arguments = {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")};
    int timeoutMs = 3000;
};
// Runs the lookup without waiting for it: `answered` gets true when it names a mail application, false
// when it names none, fails or takes longer than the limit. Called once, on the GUI thread, and only
// while `context` lives (the lookup belongs to it).
void askMailHandler(QObject* context, std::function<void(bool)> answered, MailLookup lookup = {});

}  // namespace SupportContact

// "Write to us": no mail app took the link, so the address (selectable) and a button that copies the
// address with the details. The button reads "Copied" from the first copy on; a new sheet starts over.
class SupportFallbackSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 260;

    // Each copy plays the success feedback on `haptics` (none: no feedback).
    SupportFallbackSheet(std::function<QString()> copyText, QWidget* parent = nullptr, Haptics* haptics = nullptr);

    [[nodiscard]] int copied() const { return copied_; }
    [[nodiscard]] QAbstractButton* copyButton() const { return copy_; }
    void copyDetails();

private:
    std::function<QString()> copyText_;
    Haptics* haptics_ = nullptr;
    int copied_ = 0;
    QAbstractButton* copy_;
};
