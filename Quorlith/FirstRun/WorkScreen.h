#pragma once

#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/FirstRun/FirstRunView.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <optional>

class KeyedRows;
class QLButton;
class QLRowButton;
class QLSectionHeader;
class QLText;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QVariantAnimation;

// The third screen: the business being read. The face breathes while reading, the stages tick, the
// found, did and needs rows arrive; a failure shows its advice and the alternatives that fit; once
// done the business name can be corrected (saved as the profile's "name" when signed in) and the one
// next step is offered. Each arriving row and "Done. Go home." are told through a status line whose
// accessible name changes.
class WorkScreen final : public FirstRunScreen {
    Q_OBJECT
public:
    explicit WorkScreen(FirstRunScreenNeeds needs, QWidget* parent = nullptr);
    ~WorkScreen() override;

    [[nodiscard]] QWidget* faceAnchor() const override { return page_->faceAnchor(); }
    [[nodiscard]] QAbstractButton* primaryButton() const override;
    [[nodiscard]] QWidget* announcer() const;
    [[nodiscard]] const QString& lastAnnouncement() const { return announced_; }
    [[nodiscard]] const std::optional<QString>& nameProblem() const { return nameProblem_; }
    [[nodiscard]] bool breathing() const;
    [[nodiscard]] StageList* stageList() const { return stages_; }
    // The found, did and needs rows, kept by record.
    [[nodiscard]] KeyedRows* foundRows() const { return foundRows_; }
    [[nodiscard]] KeyedRows* didRows() const { return didRows_; }

    // The primary action a state calls for: title and identifier, none for no button.
    struct Primary {
        QString title;
        QString id;
    };
    [[nodiscard]] static std::optional<Primary> primaryFor(const FirstRunStore& store);
    // The alternatives a failure offers, in order.
    [[nodiscard]] static QStringList alternatives(FirstRunFailure::Kind kind);
    static inline const QString saveLabel = QStringLiteral("Save my bot");
    static inline const QString nameFallback = QStringLiteral("I could not save that name. Try again.");

    void editName();
    void commitName();
    // Leaves the name as it was before the edit began.

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void render();
    // Shows or hides a part of the screen with a fade, once the screen is on view.
    void fadeShown(QWidget* widget, bool shown);
    void announce(const QString& text);
    void backToShow(bool sentence);
    void breathe(bool on);
    void makeForm();
    void renderHead();
    void renderFailure();
    void renderResults();
    void arriving(QWidget* row, const QString& id);

    FirstRunScreenNeeds needs_;
    FirstRunPage* page_;
    QVBoxLayout* column_;
    QLText* status_;
    // The form, made once; what shows is set from the store's state.
    QLText* headText_ = nullptr;
    QWidget* nameHolder_ = nullptr;
    QLRowButton* nameLine_ = nullptr;
    QLText* nameLineText_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QPlainTextEdit* nameEdit_ = nullptr;
    bool settingName_ = false;  // the field is given the store's name: not an edit
    static constexpr int nameMaxLines = 3;
    static constexpr int markFrame = 24;
    QLText* nameProblemText_ = nullptr;
    QLText* about_ = nullptr;
    QWidget* failure_ = nullptr;
    QLText* advice_ = nullptr;
    QPlainTextEdit* sentence_ = nullptr;
    QList<QLButton*> alternatives_;
    QWidget* results_ = nullptr;
    QVBoxLayout* stagesSlot_ = nullptr;
    QWidget* foundSection_ = nullptr;
    KeyedRows* foundRows_ = nullptr;
    QWidget* didSection_ = nullptr;
    QLSectionHeader* didHeader_ = nullptr;
    KeyedRows* didRows_ = nullptr;
    QWidget* needsSection_ = nullptr;
    KeyedRows* needsRows_ = nullptr;
    QLText* slow_ = nullptr;
    QLButton* primary_ = nullptr;
    bool hasPrimary_ = false;
    bool settingSentence_ = false;
    QString announced_;
    bool editing_ = false;
    bool goHomeSeen_ = false;
    int arrivalsSeen_ = 0;
    int stateSeen_ = -1;
    std::optional<QString> nameProblem_;
    QPointer<QVariantAnimation> breath_;
    QPointer<StageList> stages_;
    QHash<QString, qint64> counted_;  // the number each found row's count runs to
    QSet<QString> arrived_;           // rows that have come in
    QSet<QString> checked_;           // did rows whose check has come in
};
