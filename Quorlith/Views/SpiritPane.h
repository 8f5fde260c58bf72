#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Views/SpiritTip.h"
#include "Quorlith/Wire/SpiritRecords.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <optional>

class EditSpiritSheet;
class Preferences;
class QLText;
class QLTipRow;
class QLCapsuleButton;
class KeyedRows;

// One bot's spirit (a few lines on how it should sound and what it should keep in mind), with "Edit
// Spirit", and the memory every bot of the business reads, each fact with "Forget".
//
// Reads on every show, the spirit first (GET "/api/world/spirit?agent=<id>") and then the memory (GET
// "/api/world/memory"); hiding the pane drops the answers of that showing, and reads that overlap (a
// forget's reads while others are out) are latest asked wins. A failed read keeps what was shown and
// says why under its section. "Forget" sends DELETE "/api/world/memory?slug=<slug>" at once
// (no confirmation, no busy state: every press sends its own) and, when it succeeds, reads both again;
// a forget runs to its end even when the pane has gone.
class SpiritPane final : public QWidget {
    Q_OBJECT
public:
    SpiritPane(API api, QString agentID, QString botName, Preferences& preferences, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> forget(QString slug);
    EditSpiritSheet* edit();
    void setBotName(const QString& name);

    [[nodiscard]] const std::optional<QLSpirit>& spirit() const { return spirit_; }
    [[nodiscard]] const std::optional<QLMemoryView>& memory() const { return memory_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const std::optional<QString>& memoryError() const { return memoryError_; }
    // The remembered facts' rows, kept by slug.
    [[nodiscard]] KeyedRows* factRows() const { return facts_; }
    // Takes the spirit a save returned.
    void takeSaved(const QLSpirit& spirit);

    [[nodiscard]] static QString spiritPath(const QString& agentID);
    [[nodiscard]] static QString forgetPath(const QString& slug);

Q_SIGNALS:
    void loaded();
    void forgotten(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupContent();
    void render();

    API api_;
    QString agentID_;
    QString botName_;
    Preferences& preferences_;
    SpiritTip tip_;
    std::optional<QLSpirit> spirit_;
    std::optional<QLMemoryView> memory_;
    std::optional<QString> memoryError_;
    std::optional<QString> error_;
    ReadOrder reads_;
    int showing_ = 0;  // bumped on every hide: a read of an earlier showing lands nowhere

    QLTipRow* tipView_ = nullptr;
    QLCapsuleButton* editButton_ = nullptr;
    QLText* spiritText_ = nullptr;
    QLText* changed_ = nullptr;
    QLText* empty_ = nullptr;
    QLText* errorText_ = nullptr;
    QWidget* offLabel_ = nullptr;
    KeyedRows* facts_ = nullptr;
    QLText* noFacts_ = nullptr;
    QLText* memoryErrorText_ = nullptr;
    QPointer<EditSpiritSheet> sheet_;
};
