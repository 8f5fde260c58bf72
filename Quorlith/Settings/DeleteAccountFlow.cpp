/*
 * Builds a window-modal dialog with two stacked pages and runs the two requests behind them, a
 * copy of the data and the deletion itself. Handlers change plain state (the step, the typed name,
 * the copy's path, the busy flags, the problem) and then call `refresh`, which puts that state on
 * the widgets. Both requests are detached coroutines that hold the dialog through a `QPointer`, so
 * they can outlive it and check it before each use. Every way of closing passes through `done`,
 * which decides whether the dialog may close while the deletion request runs. A scheduled deletion
 * ends in `signOut`, with or without the dialog.
 */
#include "Quorlith/Settings/DeleteAccountFlow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Stores/Account/AccountStore.h"
#include "Quorlith/Wire/DeletionRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <utility>

namespace {
// The flow's two steps on: the prominent capsule tinted red, its label semibold, the full width and
// at least 44 high.
QLCapsuleButton* redCapsule(const QString& text, QWidget* parent) {
    auto* button = new QLInkCapsuleButton(text, parent);
    button->setTint(Color::red());
    button->setFont(QLFont::body(QFont::DemiBold));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(44);
    return button;
}

// The copy's controls: the glass (outline) capsule, the full width and at least 44 high.
QLCapsuleButton* glassCapsule(const QString& text, QWidget* parent) {
    auto* button = new QLOutlineCapsuleButton(text, parent);
    button->setFont(QLFont::body());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(44);
    return button;
}

// One item of the list: the bullet, then the words 8 along, on the same first line; a second line of
// the words starts under the first word, not under the bullet.
QWidget* bullet(const QString& words, QWidget* parent) {
    // The words take all the stretch, so they wrap within what the bullet leaves. The row carries
    // the words as its accessible name, without the bullet character.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new QLText(QStringLiteral("\u2022"), QLFont::subheadline(), QLText::Tone::primary, 1, row), 0, Qt::AlignTop);
    auto* text = new QLText(words, QLFont::subheadline(), QLText::Tone::primary, 0, row);
    line->addWidget(text, 1, Qt::AlignTop);
    row->setAccessibleName(words);
    return row;
}
}  // namespace

// Builds both pages up front and ends with `refresh`, which touches the stack, the copy, save and
// confirm buttons and the problem line. The header gives those pointers no initial value, so each
// must be created before that last call. The session is kept as a `QPointer` because it may go
// away while the flow is open.
DeleteAccountFlow::DeleteAccountFlow(API api, Session& session, QString workspace, qint64 waitDays, std::function<void()> close,
                                     QWidget* parent)
    : QDialog(parent), api_(std::move(api)), session_(&session), workspace_(std::move(workspace)), waitDays_(waitDays),
      close_(std::move(close)) {
    setObjectName(QStringLiteral("account.delete.flow"));
    setWindowModality(Qt::WindowModal);
    resize(500, 560);
    QLSheetCard::dress(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 4);
    cancel_ = new QLButton(QStringLiteral("Cancel"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, this);
    cancel_->setObjectName(QStringLiteral("account.delete.cancel"));
    // "Cancel" always closes, even while the request runs (the request goes on: once sent it is not
    // withdrawn, and a deletion it schedules still ends the session).
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // Set before `reject`, because `reject` calls `done` at once and `done` reads the flag to
        // tell this press from Escape or the window's close.
        cancelling_ = true;
        reject();
    });
    bar->addWidget(cancel_);
    bar->addStretch(1);
    layout->addLayout(bar);

    steps_ = new QStackedWidget(this);
    layout->addWidget(steps_, 1);

    // Step 1: what goes, when, and a copy first.
    auto* one = new QWidget;
    auto* oneLayout = new QVBoxLayout(one);
    oneLayout->setContentsMargins(20, 20, 20, 20);
    oneLayout->setSpacing(16);
    oneLayout->addWidget(new QLText(QStringLiteral("This deletes your quorlith account and the ") +
                                        (workspace_.isEmpty() ? QStringLiteral("workspace") : workspace_) + QStringLiteral(" workspace."),
                                    QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0, one));
    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    for (const char* item : {"Your bots, chats, memory, notes and files", "Your leads, tasks, automations and approvals",
                             "Connected apps, saved keys and computers", "Everyone else's access to this workspace"})
        list->addWidget(bullet(QString::fromUtf8(item), one));
    oneLayout->addLayout(list);
    oneLayout->addWidget(new QLText(QStringLiteral("It happens %1 days after you confirm. Until then the workspace keeps working and you can stop it "
                                                   "from Settings. After that it cannot be undone. A short record that the deletion happened is kept.")
                                        .arg(waitDays_),
                                    QLFont::subheadline(), QLText::Tone::secondary, 0, one));
    copy_ = glassCapsule(QStringLiteral("Get a copy of my data first"), one);
    // While the copy is made its spinner follows the words.
    copy_->setBusyPlace(QLCapsuleButton::BusyPlace::trailing);
    copy_->setObjectName(QStringLiteral("account.delete.export"));
    copy_->setAccessibleName(QStringLiteral("Get a copy of my data first"));
    // The button goes straight to `makeCopy`, which guards against a second run itself, so the
    // method can also be called directly.
    connect(copy_, &QAbstractButton::clicked, this, &DeleteAccountFlow::makeCopy);
    oneLayout->addWidget(copy_);
    save_ = glassCapsule(QStringLiteral("Save your copy"), one);
    save_->setObjectName(QStringLiteral("account.delete.save"));
    save_->setAccessibleName(QStringLiteral("Save your copy"));
    save_->setSymbol(SymbolName("square.and.arrow.up"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // The button is hidden until a copy exists; this check keeps the dereference below valid
        // if the click arrives in any other way.
        if (!exportPath_) return;
        // Proposes the copy's own file name in the Documents folder, so a copy named `export.json`
        // is offered as `export.json` there.
        const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
                              QFileInfo(*exportPath_).fileName();
        auto* dialog = new QFileDialog(this, QStringLiteral("Save your copy"), start, QStringLiteral("JSON (*.json)"));
        dialog->setObjectName(QStringLiteral("account.delete.saveDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // `fileSelected` comes only when a file is accepted, so a dismissed file dialog changes
        // nothing. The flow is the connection's context, so the lambda does not run once the flow
        // is destroyed.
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& chosen) {
            if (!chosen.isEmpty() && !saveCopyTo(chosen)) {
                problem_ = QStringLiteral("The copy was not saved there. Try another place.");
                refresh();
            }
        });
        // `open` returns at once instead of blocking in a nested event loop, so requests under way
        // keep reporting to the flow. The file dialog deletes itself on closing, and each press
        // makes a new one.
        dialog->open();
    });
    oneLayout->addWidget(save_);
    auto* goOnButton = redCapsule(QStringLiteral("Continue"), one);
    goOnButton->setObjectName(QStringLiteral("account.delete.continue"));
    goOnButton->setAccessibleName(QStringLiteral("Continue"));
    connect(goOnButton, &QAbstractButton::clicked, this, &DeleteAccountFlow::goOn);
    oneLayout->addWidget(goOnButton);
    oneLayout->addStretch(1);
    // The order of the two `addWidget` calls matters: `refresh` shows page `step_ - 1`, so step 1
    // must be index 0 and step 2 index 1. The stack also takes ownership of the pages, which are
    // created without a parent.
    steps_->addWidget(one);

    // Step 2: the name typed to confirm.
    auto* two = new QWidget;
    auto* twoLayout = new QVBoxLayout(two);
    twoLayout->setContentsMargins(20, 20, 20, 20);
    twoLayout->setSpacing(16);
    twoLayout->addWidget(new QLText(QStringLiteral("Type the workspace name to confirm"), QLFont::title3(QFont::DemiBold),
                                    QLText::Tone::primary, 0, two));
    auto* shown = new QLabel(workspace_, two);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    shown->setFont(mono);
    // Plain text, so a workspace name that contains markup such as `<b>` appears exactly as it
    // must be typed. The text can also be selected and copied.
    shown->setTextFormat(Qt::PlainText);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    twoLayout->addWidget(shown);
    name_ = new QLUnderlinedField(QLUnderlinedField::Line::hairline, two);
    name_->setObjectName(QStringLiteral("account.delete.name"));
    name_->setPlaceholderText(QStringLiteral("Workspace name"));
    // The text with 10 above and below and only the hairline under it, no box.
    name_->setFrame(false);
    // No correction of what is typed: the name is compared as it stands.
    name_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    name_->setTextMargins(0, 10, 0, 10);
    QPalette clear = name_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    name_->setPalette(clear);
    name_->setAccessibleName(QStringLiteral("Workspace name"));
    // `textEdited` fires for the person's edits but not for `setText`, so the `setText` inside
    // `setTyped` does not call back into it.
    connect(name_, &QLineEdit::textEdited, this, &DeleteAccountFlow::setTyped);
    twoLayout->addWidget(name_);
    confirm_ = redCapsule(QStringLiteral("Delete my account"), two);
    confirm_->setBusyPlace(QLCapsuleButton::BusyPlace::trailing);
    confirm_->setObjectName(QStringLiteral("account.delete.confirm"));
    confirm_->setAccessibleName(QStringLiteral("Delete my account"));
    connect(confirm_, &QAbstractButton::clicked, this, &DeleteAccountFlow::deleteWorkspace);
    twoLayout->addWidget(confirm_);
    // A plain button in the secondary colour, centred.
    auto* back = new QLTextButton(QStringLiteral("Back"), QLTextButtonStyle{true, QLFont::body()}, two);
    back->setObjectName(QStringLiteral("account.delete.back"));
    connect(back, &QAbstractButton::clicked, this, &DeleteAccountFlow::goBack);
    twoLayout->addWidget(back, 0, Qt::AlignHCenter);
    twoLayout->addStretch(1);
    steps_->addWidget(two);

    // Placed under the stack rather than on a page, so one line serves the problems of both steps:
    // a failed copy or save on the first, a failed deletion on the second.
    problemLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, this);
    problemLine_->setObjectName(QStringLiteral("account.delete.problem"));
    problemLine_->setColor(Color::red());
    problemLine_->setContentsMargins(20, 0, 20, 16);
    layout->addWidget(problemLine_);
    refresh();
}

DeleteAccountFlow::~DeleteAccountFlow() = default;

// The single test of the typed name, used both to enable the confirm button and to guard the
// request, so the two cannot disagree.
bool DeleteAccountFlow::nameMatches() const { return deletionNameMatches(workspace_, typed_); }

// Clears a problem left from the first page, so it is not read as one about the confirmation. The
// focus is set after `refresh`, because the field's page must be the current one to take the
// keyboard.
void DeleteAccountFlow::goOn() {
    problem_.reset();
    step_ = 2;
    refresh();
    name_->setFocus(Qt::OtherFocusReason);
}

// Leaves the typed name in place, so going on again finds the field as it was. A running request
// is not affected.
void DeleteAccountFlow::goBack() {
    step_ = 1;
    refresh();
}

void DeleteAccountFlow::setTyped(const QString& typed) {
    typed_ = typed;
    // When the call comes from the field the texts are already equal, and skipping `setText` keeps
    // the cursor where the person is typing. A call from elsewhere brings the field in line.
    if (name_->text() != typed) name_->setText(typed);
    refresh();
}

void DeleteAccountFlow::makeCopy() {
    // One copy at a time, and none after one succeeded: the path stays set for the life of the
    // flow. A failure leaves both conditions false, so the button can be pressed again.
    if (exporting_ || exportPath_) return;
    exporting_ = true;
    refresh();
    // The coroutine takes its values as parameters, not captures: parameters are copied into the
    // coroutine's frame, while the lambda object dies at the end of this statement. The API is
    // passed as well, so the request does not reach through the flow.
    [](QPointer<DeleteAccountFlow> self, API api) -> QCoro::Task<> {
        std::optional<QString> path;
        QString failed;
        try {
            path = co_await AccountStore::exportDataCopy(api);
        } catch (const Failure& failure) {
            // Stays empty for any other kind of exception, and for a failure without words; both
            // then get the general message below.
            failed = failure.text();
        } catch (...) {
        }
        // The flow closed meanwhile: the copy stays where it was written, in the lasting folder.
        if (!self) co_return;
        self->exporting_ = false;
        if (path) {
            self->exportPath_ = path;
            self->problem_.reset();
        } else {
            self->problem_ = failed.isEmpty() ? QStringLiteral("The copy was not made. Try again.") : failed;
        }
        self->refresh();
    }(this, api_);
}

bool DeleteAccountFlow::saveCopyTo(const QString& path) {
    if (!exportPath_) return false;
    // Choosing the copy's own location counts as saved. Without this return the next line would
    // remove the file as the existing target and leave nothing to copy. That removal is there
    // because `QFile::copy` does not overwrite.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(*exportPath_).absoluteFilePath()) return true;
    if (QFile::exists(path) && !QFile::remove(path)) return false;
    return QFile::copy(*exportPath_, path);
}

void DeleteAccountFlow::deleteWorkspace() {
    // The button is disabled in both cases, but the method is public, so the conditions are tested
    // again here. `working_` keeps a second request from starting while the first runs.
    if (!nameMatches() || working_) return;
    working_ = true;
    refresh();
    // A copy still being made is not part of this request: it says "skipped" and the copy, once made,
    // stays in its folder.
    const DeletionAsk ask{trimInlineSpace(typed_), exportPath_ ? QStringLiteral("done") : QStringLiteral("skipped")};
    // The session travels beside the flow as its own `QPointer`, so the sign-out at the end works
    // after "Cancel" has closed the flow and the flow is gone.
    [](QPointer<DeleteAccountFlow> self, API api, DeletionAsk body, QPointer<Session> session) -> QCoro::Task<> {
        std::optional<DeletionScheduled> scheduled;
        std::optional<QString> failed;
        try {
            scheduled = co_await AccountStore::postDeletion(api, body);
        } catch (const Failure& failure) {
            failed = failure.text().isEmpty() ? QStringLiteral("Nothing was deleted. Try again.") : failure.text();
        } catch (...) {
            failed = QStringLiteral("Nothing was deleted. Try again.");
        }
        // A failure ends here without signing out. If the flow still exists it shows the reason
        // and frees the button for another try; if it is gone there is nowhere to show it.
        if (failed) {
            if (!self) co_return;
            self->problem_ = failed;
            self->working_ = false;
            self->refresh();
            co_return;
        }
        // A reply without a due time passes none on to `dueDayText`; the sign-out still follows.
        const std::optional<QString> day = dueDayText(scheduled ? scheduled->dueAt : std::nullopt);
        // Scheduled: the flow closes and the session ends, with the day in its message.
        if (self) {
            // Must be cleared before `accept`: that ends in `done`, which refuses to close while
            // `working_` is set and "Cancel" was not pressed. `closed_` is already true if the
            // flow was cancelled but not yet destroyed.
            self->working_ = false;
            if (!self->closed_) self->accept();
        }
        signOut(session, day);
    }(this, api_, ask, session_);
}

// Static, with everything passed in, so it needs no living flow. A session that is already gone
// makes it do nothing.
void DeleteAccountFlow::signOut(QPointer<Session> session, std::optional<QString> day) {
    [](QPointer<Session> session, std::optional<QString> day) -> QCoro::Task<> {
        if (session) co_await session->signOutForDeletion(day);
    }(session, day);
}

void DeleteAccountFlow::done(int result) {
    // While the request runs only "Cancel" closes the flow (Escape and the window's close do not).
    if (working_ && !std::exchange(cancelling_, false)) return;
    cancelling_ = false;
    if (closed_) return;
    // Set before the callback, so a callback that closes the flow again returns at the check
    // above, and `close_` runs at most once.
    closed_ = true;
    if (close_) close_();
    QDialog::done(result);
}

void DeleteAccountFlow::keyPressEvent(QKeyEvent* event) {
    // Return in the name field does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys keep the dialog's usual handling; Escape becomes `reject` and so still passes
    // through the check in `done`.
    QDialog::keyPressEvent(event);
}

// Derives everything shown from the state and changes none of it, so it can be called after any
// change, in any number. The copy and save buttons swap places on `exportPath_`, and the confirm
// button needs a matching name and no request running.
void DeleteAccountFlow::refresh() {
    setWindowTitle(step_ == 1 ? QStringLiteral("Delete account") : QStringLiteral("Confirm"));
    setAccessibleName(windowTitle());
    steps_->setCurrentIndex(step_ - 1);
    copy_->setVisible(!exportPath_);
    copy_->setEnabled(!exporting_);
    copy_->setBusy(exporting_);
    save_->setVisible(exportPath_.has_value());
    confirm_->setEnabled(nameMatches() && !working_);
    confirm_->setBusy(working_);
    problemLine_->setVisible(problem_.has_value());
    problemLine_->setText(problem_.value_or(QString()));
}

#include "moc_DeleteAccountFlow.cpp"
