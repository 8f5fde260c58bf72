/*
 * Shows one computer as a dialog and runs the actions on it: making it the default, sending a
 * first job, removing it and editing the routing. The constructor builds the sections once;
 * showState then writes the current machine row and the action flags into them, so a change is
 * shown by setting fields and calling showState again. The actions run as coroutines that hold the
 * page by a QPointer and must check it after a wait before touching the page. Making it the
 * default and sending a job share one busy flag, while removal has flags of its own.
 */
#include "Quorlith/Computers/MachineSettingsView.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/RoutingSheet.h"
#include "Quorlith/Computers/SignInAgainButton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The label takes all the stretch, so the value keeps its own width at the far end of the row. The
// value is reparented to the row, which owns it from then on; the row itself is returned without a
// parent, for a form section to take.
QWidget* factRow(const QString& label, QWidget* value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 1);
    value->setParent(row);
    layout->addWidget(value);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

// Made without a parent; factRow gives it one when the text is placed in a row.
QLText* factText(const QString& value, const QString& objectName) {
    auto* text = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1);
    text->setObjectName(objectName);
    return text;
}

// A filled circle in the sign-in state's colour.
class StateDot final : public QWidget {
public:
    explicit StateDot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("machinePage.engineDot"));
        setFixedSize(7, 7);
    }
    // Takes a function and not a colour, so the colour is asked for at each paint and follows the
    // appearance in force at that moment. Callers pass the address of a Color function, without
    // calling it.
    void setColor(std::function<QColor()> color) {
        color_ = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Before the first setColor the function is empty, and calling an empty std::function
        // throws, so the secondary ink is used until then.
        painter.setBrush(color_ ? color_() : Color::inkSecondary());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> color_;
};

// One model of a tool: its name, then its efforts, the default one semibold in the primary colour.
class ModelLine final : public QWidget {
public:
    explicit ModelLine(QWidget* parent) : QWidget(parent) {
        line_ = new QHBoxLayout(this);
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setSpacing(6);
        name_ = new QLText(QString(), QLFont::caption(QFont::Medium), QLText::Tone::primary, 1, this);
        name_->setObjectName(QStringLiteral("machinePage.model"));
        line_->addWidget(name_);
        // The stretch stays the last item: the effort texts are inserted before it, which keeps
        // them packed next to the name.
        line_->addStretch(1);
    }

    void setModel(const EngineModel& model) {
        // A model that comes without a name is shown by its id.
        name_->setText(model.name.value_or(model.id));
        const QStringList efforts = model.efforts.value_or(QStringList{});
        // Texts only: made again when the list changes, updated in place otherwise.
        if (efforts.size() != efforts_.size()) {
            // Only the count decides whether the texts are made again. Going from two efforts to
            // three deletes both and makes three, while two different efforts in place of two keep
            // the widgets and just get new words below. Deleting a widget also takes it out of the
            // layout, so the name and the stretch are what is left.
            qDeleteAll(efforts_);
            efforts_.clear();
            for (qsizetype i = 0; i < efforts.size(); ++i) {
                auto* effort = new QLText(QString(), QLFont::caption2(), QLText::Tone::secondary, 1, this);
                effort->setObjectName(QStringLiteral("machinePage.effort"));
                // Item 0 is the name, so effort i goes in at i + 1: three efforts land at 1, 2 and
                // 3, and the stretch is pushed on to 4.
                line_->insertWidget(int(i) + 1, effort);
                efforts_.append(effort);
            }
        }
        for (qsizetype i = 0; i < efforts.size(); ++i) {
            // The raw effort ids are compared, before they become labels. A model with no default
            // effort, or with one that is not in its list, shows all its efforts in the secondary
            // style.
            const bool isDefault = model.defaultEffort && *model.defaultEffort == efforts.at(i);
            efforts_.at(i)->setText(ChatModes::effortLabel(efforts.at(i)));
            efforts_.at(i)->setTextFont(QLFont::caption2(isDefault ? QFont::DemiBold : QFont::Normal));
            efforts_.at(i)->setTone(isDefault ? QLText::Tone::primary : QLText::Tone::secondary);
        }
    }

private:
    QHBoxLayout* line_;
    QLText* name_;
    QList<QLText*> efforts_;
};

}

// A button of the page: an optional busy indicator, a symbol and a title, all in the accent colour,
// faded while it cannot be pressed.
class MachinePageButton final {
public:
    // This is a plain object around widgets, not a widget itself. The button is made without a
    // parent and is owned by the section that takes it, so the pointers kept here are good only as
    // long as that section lives. Without withSpinner, spinner_ stays null and the busy argument
    // of show has no effect.
    MachinePageButton(SymbolName symbol, const QString& title, const QString& objectName, bool withSpinner) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (withSpinner) {
            spinner_ = new QLSpinner(content);
            spinner_->setObjectName(objectName + QStringLiteral(".spinner"));
            // A hidden widget takes no room in the layout, so the symbol starts at the edge until
            // the button is busy and then moves over to make place for the spinner.
            spinner_->hide();
            line->addWidget(spinner_, 0, Qt::AlignVCenter);
        }
        glyph_ = new QLGlyph(symbol, 15, false, content);
        glyph_->setObjectName(objectName + QStringLiteral(".symbol"));
        // The symbol and the title on one middle line, as a label stands.
        line->addWidget(glyph_, 0, Qt::AlignVCenter);
        title_ = new QLText(title, QLFont::body(), QLText::Tone::primary, 1, content);
        line->addWidget(title_, 0, Qt::AlignVCenter);
        line->addStretch(1);
        content->setMinimumHeight(int(QLTextButton::minimumHeight));
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button_ = new QLRowButton(content);
        button_->setObjectName(objectName);
        button_->setText(title);
        show(title, true, false);
    }

    [[nodiscard]] QLRowButton* button() const { return button_; }

    // The title goes to the button, its accessible name and the visible text together, so a screen
    // reader and the eye get the same words when it changes, for example to "Saving". The ink is
    // worked out at the time of the call, so a switch of appearance needs another call; the page's
    // AppearanceWatch brings that about through showState.
    void show(const QString& title, bool enabled, bool busy) {
        button_->setText(title);
        button_->setAccessibleName(title);
        button_->setEnabled(enabled);
        title_->setText(title);
        const QColor color = enabled ? Color::ink() : Color::withOpacity(Color::ink(), 0.4);
        title_->setColor(color);
        glyph_->setColor(color);
        if (spinner_) spinner_->setVisible(busy);
    }

private:
    QLRowButton* button_;
    QLSpinner* spinner_ = nullptr;
    QLGlyph* glyph_;
    QLText* title_;
};

namespace {

// One AI tool on the computer: its name and sign-in state, its version, and up to three of its models.
class MachineEngineRow final : public QWidget {
public:
    MachineEngineRow() {
        setObjectName(QStringLiteral("machinePage.engine"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        // An empty holder that keeps the logo's place in the line, so setEngine can swap the logo
        // without disturbing what stands beside it.
        logo_ = new QWidget(this);
        auto* logoSlot = new QHBoxLayout(logo_);
        logoSlot->setContentsMargins(0, 0, 0, 0);
        line->addWidget(logo_, 0, Qt::AlignVCenter);
        name_ = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 1, this);
        line->addWidget(name_);
        // Keeps a gap of at least 6 between the name and the state, and takes up the rest of the
        // width so that the state stands at the far end.
        line->addSpacerItem(new QSpacerItem(6, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        auto* state = new QHBoxLayout;
        state->setSpacing(5);
        dot_ = new StateDot(this);
        state->addWidget(dot_, 0, Qt::AlignVCenter);
        state_ = new QLText(QString(), QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1, this);
        state_->setObjectName(QStringLiteral("machinePage.engineState"));
        state->addWidget(state_, 0, Qt::AlignVCenter);
        line->addLayout(state);
        column->addLayout(line);
        version_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::caption()), QLText::Tone::secondary, 1, this);
        version_->setObjectName(QStringLiteral("machinePage.engineVersion"));
        column->addWidget(version_);
        // The three lines are made up front and stay for the life of the row; setEngine fills
        // those it needs and hides the others.
        for (ModelLine*& model : models_) {
            model = new ModelLine(this);
            column->addWidget(model);
        }
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ConnectSheetParts::padAsFormRow(this);
    }

    // Runs for a new row and again when its tool is updated, so each part has to be set in every
    // case, including hiding what an earlier engine showed.
    void setEngine(const WorldMachineEngine& engine) {
        const QString word = engine.statusWord();
        // The logo is made anew only for another provider, which spares it on plain updates. The
        // findChild test covers the first call, when there is no logo yet whatever provider_
        // holds; the delete then gets a null pointer, which does nothing.
        if (engine.provider != provider_ || !logo_->findChild<LogoView*>()) {
            delete logo_->findChild<LogoView*>();
            provider_ = engine.provider;
            logo_->layout()->addWidget(new LogoView(provider_, 22, SymbolName("puzzlepiece.extension"), logo_));
        }
        name_->setText(MachineSettingsView::engineDisplayName(engine.provider));
        // The dot carries the state's colour; the word stays in the text colours.
        if (word == QLatin1String("signed_in")) {
            state_->setText(QStringLiteral("Signed in"));
            dot_->setColor(&Color::positive);
        } else if (word == QLatin1String("expired")) {
            state_->setText(QStringLiteral("Signed out"));
            dot_->setColor(&Color::caution);
        } else {
            // Every word other than signed_in and expired ends up here. The version tells the
            // cases apart: a tool that reports one is installed and just lacks a sign-in, while
            // without one only the missing sign-in is stated.
            state_->setText(engine.version ? QStringLiteral("Installed, not signed in") : QStringLiteral("Not signed in"));
            dot_->setColor(&Color::inkSecondary);
        }
        // Tests the status word again because the branch above covers more than "missing": just
        // that word is toned down, and the others stay in the primary colour.
        state_->setTone(word == QLatin1String("missing") ? QLText::Tone::secondary : QLText::Tone::primary);
        version_->setText(engine.version.value_or(QString()));
        version_->setVisible(engine.version.has_value());
        const QList<EngineModel> models = engine.models.value_or(QList<EngineModel>{});
        // Runs over the lines, not over the models. Two models fill the first two lines and hide
        // the third; of five models, the last two are not shown.
        for (qsizetype i = 0; i < qsizetype(std::size(models_)); ++i) {
            const bool shown = i < models.size();
            if (shown) models_[i]->setModel(models.at(i));
            models_[i]->setVisible(shown);
        }
    }

private:
    QWidget* logo_;
    QString provider_;
    QLText* name_;
    StateDot* dot_;
    QLText* state_;
    QLText* version_;
    ModelLine* models_[3];
};

// A tool that needs signing in again: what to run on the computer (with its Copy) when the service
// sent a command, and the sign-in control, which follows a sign-in for as long as the block lives.
class MachineSignInBlock final : public QWidget {
public:
    // The machine and the provider are fixed here, in the heading and in the sign-in control;
    // setEngine changes just the command part. A block must therefore only be updated with engines
    // of the same provider, which the page ensures by using the provider as its key.
    MachineSignInBlock(API api, const QString& machine, const QString& provider) {
        setObjectName(QStringLiteral("machinePage.signIn"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(10);
        column->addWidget(new QLText(MachineSettingsView::engineDisplayName(provider) + QStringLiteral(" needs you to sign in again on ") + machine,
                                     QLFont::headline(), QLText::Tone::primary, 0, this));
        commandLine_ = new QWidget(this);
        auto* line = new QHBoxLayout(commandLine_);
        line->setContentsMargins(0, 0, 0, 0);
        command_ = ConnectSheetParts::codeText(QString(), QStringLiteral("machinePage.signInCommand"));
        // The command in the callout size of the monospaced face.
        command_->setFont(QLFont::sizedLike(QFontDatabase::systemFont(QFontDatabase::FixedFont), QLFont::callout()));
        line->addWidget(command_, 1);
        copy_ = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Copy"), commandLine_);
        copy_->setObjectName(QStringLiteral("machinePage.copyCommand"));
        line->addWidget(copy_);
        column->addWidget(commandLine_);
        runIt_ = new QLText(QStringLiteral("Run it on ") + machine + QStringLiteral(", then follow the sign-in page."), QLFont::footnote(),
                            QLText::Tone::secondary, 0, this);
        column->addWidget(runIt_);
        column->addWidget(new SignInAgainButton(std::move(api), machine, provider));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ConnectSheetParts::padAsFormRow(this);
    }

    [[nodiscard]] QAbstractButton* copyButton() const { return copy_; }
    [[nodiscard]] QString command() const { return command_->text(); }

    void setEngine(const WorldMachineEngine& engine, const std::optional<QString>& copied) {
        command_->setText(engine.signIn.value_or(QString()));
        // The mark belongs to the command, not to the block: copying another command, or getting a
        // new one from the service, turns the button back to "Copy". The test for a present
        // command is needed because two empty optionals compare equal, so a tool without a command
        // would otherwise read "Copied" before anything was copied.
        copy_->setText(engine.signIn && copied == engine.signIn ? QStringLiteral("Copied") : QStringLiteral("Copy"));
        commandLine_->setVisible(engine.signIn.has_value());
        runIt_->setVisible(engine.signIn.has_value());
    }

private:
    QWidget* commandLine_;
    QLabel* command_;
    QLCapsuleButton* copy_;
    QLText* runIt_;
};

}

MachineSettingsView::MachineSettingsView(KnownMachine machine, MachinesModel& model, std::optional<bool> hasOwnAI, API api,
                                         RoutingEditor routingEditor, QWidget* parent)
    : QDialog(parent), machine_(std::move(machine)), model_(&model), hasOwnAI_(hasOwnAI), api_(std::move(api)),
      routingEditor_(std::move(routingEditor)) {
    setObjectName(QStringLiteral("machinePage"));
    // Has to run before the first showState, which writes to the widgets made here.
    setupContent();
    // The page follows the model: after a reload it shows the reloaded row.
    connect(&model, &MachinesModel::changed, this, [this] {
        if (!model_) return;
        // A reload that brings the computer as it shows redraws nothing: the reader's place, the
        // keyboard and a sign-in being followed stay where they are.
        if (const std::optional<KnownMachine> fresh = model_->machine(machine_.name); fresh && *fresh != machine_) {
            machine_ = *fresh;
            showState();
        }
    });
    // Colours are taken from the appearance in force: a live switch sets them again.
    new AppearanceWatch(this, [this] { showState(); });
    showState();
}

// Defined here because the page holds its two MachinePageButton objects by unique_ptr, and
// deleting them needs the complete type, which exists only in this source.
MachineSettingsView::~MachineSettingsView() = default;

// "1.4.2+abc" gives "1.4.2", and so does "+1.4.2", because empty pieces are skipped. A text with
// no piece left, such as "+" alone, is returned as it came.
QString MachineSettingsView::shownVersion(const QString& version) {
    // The first piece between "+" signs: build metadata after the version goes, and so does a "+" it
    // starts with.
    const QStringList pieces = version.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? version : pieces.first();
}

// A provider that is not listed is shown by its id, so a tool unknown to this table still gets a
// name in its row and in its sign-in heading.
QString MachineSettingsView::engineDisplayName(const QString& provider) {
    if (provider == QLatin1String("claude-code")) return QStringLiteral("Claude Code");
    if (provider == QLatin1String("codex-cli")) return QStringLiteral("Codex");
    if (provider == QLatin1String("gemini-cli")) return QStringLiteral("Gemini CLI");
    if (provider == QLatin1String("grok-cli")) return QStringLiteral("Grok CLI");
    return provider;
}

// The flag is set before showState, so the button is already disabled when the request starts. The
// coroutine clears it after success and after failure alike, as long as the page still exists.
void MachineSettingsView::makeDefault() {
    if (sending_) return;
    sending_ = true;
    showState();
    // The page, the API and the name are passed as parameters and not captured. Parameters are
    // copied into the coroutine's frame, while captures live in the lambda object, which is gone
    // once this statement ends, although the coroutine may still be waiting.
    [](QPointer<MachineSettingsView> self, API api, QString name) -> QCoro::Task<> {
        std::optional<QString> failure;
        // The name is encoded so that a space or a slash in it stays within one segment of the
        // path.
        const QString path = QStringLiteral("/api/world/machines/") + API::encodePathSegment(name);
        const QJsonObject body{{QStringLiteral("preferred"), true}};
        try {
            (void)co_await api.request<JSONValue>(QStringLiteral("PUT"), path, body, 20);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            // Whatever else is thrown reads as a bad response. Nothing escapes the coroutine this
            // way, so the code that clears sending_ still runs.
            failure = APIError::badResponse().text();
        }
        // The dialog can be destroyed during the request; self is null then, and no member may be
        // touched.
        if (!self) co_return;
        if (failure) {
            self->problem_ = failure;
        } else {
            self->problem_.reset();
            // The model is reloaded before sending_ is cleared, so the button stays on "Saving"
            // until the new row had its chance to arrive through the changed signal. This is a
            // second wait, so the page has to be checked once more after it.
            const QPointer<MachinesModel> model = self->model_;
            if (model) co_await model->load();
            if (!self) co_return;
        }
        self->sending_ = false;
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, machine_.name);
}

void MachineSettingsView::sendFirstJob() {
    if (sending_) return;
    sending_ = true;
    // Both outcomes are cleared before the request, so the note goes back to the question while
    // the job is on its way and an old result cannot pass for the new one.
    problem_.reset();
    sent_.reset();
    showState();
    [](QPointer<MachineSettingsView> self, API api, QString name) -> QCoro::Task<> {
        std::optional<MachineJobStarted> answer;
        std::optional<QString> failure;
        std::optional<bool> routing;
        const QJsonObject body{{QStringLiteral("prompt"), QStringLiteral("How much disk space is free on this computer?")},
                               {QStringLiteral("machine"), name}};
        try {
            MachineJobStarted got = co_await api.request<MachineJobStarted>(QStringLiteral("POST"), QStringLiteral("/api/world/machines/jobs"), body, 20);
            answer = std::move(got);
        } catch (const APIError& error) {
            // A forbidden or conflict answer is treated as a matter of routing, which makes
            // showState offer "Change routing". Another API error sets this to false and takes the
            // offer back. The two handlers below leave it empty, so they do not change what the
            // page already holds.
            routing = error.kind() == APIError::Kind::forbidden || error.kind() == APIError::Kind::conflict;
            failure = error.text();
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        if (answer) {
            // Names the computer that the answer says got the job; if the answer has no job or no
            // machine in it, the name asked for is used.
            const QString to = answer->job && answer->job->machine ? *answer->job->machine : name;
            self->sent_ = QStringLiteral("Sent to ") + to + QStringLiteral(". The answer shows in your chat.");
        } else {
            if (routing) self->routingIssue_ = *routing;
            self->problem_ = failure;
        }
        self->sending_ = false;
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, machine_.name);
}

void MachineSettingsView::confirmRemove() {
    if (removed_ || removing_) return;
    auto* ask = new QLConfirmSheet(QStringLiteral("Remove ") + machine_.name + QStringLiteral("?"),
                                   QStringLiteral("Your bots will stop working on this computer. You can connect it again any time."), this);
    ask->setObjectName(QStringLiteral("machinePage.confirm"));
    // Cancel is the default button, so removing takes a deliberate choice of the other one.
    ask->setDefaultButton(ask->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel));
    QLButton* remove = ask->addButton(QStringLiteral("Remove"), QLConfirmSheet::Role::destructive);
    remove->setObjectName(QStringLiteral("machinePage.confirm.remove"));
    // The removal starts from this button alone; closing the sheet in another way leaves the
    // computer connected.
    connect(remove, &QAbstractButton::clicked, this, &MachineSettingsView::removeComputer);
    QLSheetCard::present(*ask, this);
}

// Removing a computer means revoking every token and every install code it has, one request after
// another: two tokens and one code make three requests. The ids are gathered before the coroutine
// starts, so a reload of the row in the meantime does not change the list it works through.
void MachineSettingsView::removeComputer() {
    if (removed_ || removing_) return;
    QStringList ids;
    for (const MachineTokenRow& row : machine_.tokens) ids.append(row.id);
    for (const MachineTokenRow& row : machine_.installCodes) ids.append(row.id);
    // With nothing to revoke no request is needed, and the page turns to its removed state at
    // once.
    if (ids.isEmpty()) {
        removed_ = true;
        showState();
        return;
    }
    removing_ = true;
    showState();
    [](QPointer<MachineSettingsView> self, API api, QStringList ids) -> QCoro::Task<> {
        std::optional<QString> failure;
        for (const QString& id : ids) {
            const QString path = QStringLiteral("/api/world/home-base/machines/") + API::encodePathSegment(id) + QStringLiteral("/revoke");
            try {
                (void)co_await api.request<JSONValue>(QStringLiteral("POST"), path, QJsonObject{}, 20);
            } catch (const Failure& error) {
                failure = error.text();
            } catch (...) {
                failure = APIError::badResponse().text();
            }
            // The first failure ends the run: ids before it are already revoked, and those after
            // it are not tried. removed_ then stays false, so the button can be pressed again, and
            // the next run gathers its ids from the row the page holds at that time.
            if (failure) break;
        }
        if (!self) co_return;
        self->removing_ = false;
        if (failure) {
            self->problem_ = failure;
        } else {
            self->removed_ = true;
        }
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, ids);
}

// Runs once. Texts that depend on the computer start empty or with a placeholder, and sections and
// rows that can be absent are kept in fields so that showState can show and hide them instead of
// building them again.
void MachineSettingsView::setupContent() {
    form_ = ConnectSheetParts::form(ConnectSheetParts::frame(this, machine_.name));

    // 1. Facts.
    status_ = ConnectSheetParts::label(SymbolName("hourglass"), QString(), std::nullopt, QStringLiteral("machinePage.status"));
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lastSeen_ = factText(QString(), QStringLiteral("machinePage.lastSeen"));
    lastSeenRow_ = factRow(QStringLiteral("Last seen"), lastSeen_);
    platform_ = factText(QString(), QStringLiteral("machinePage.platform"));
    platformRow_ = factRow(QStringLiteral("Platform"), platform_);
    version_ = factText(QString(), QStringLiteral("machinePage.version"));
    versionRow_ = factRow(QStringLiteral("Runner version"), version_);
    // The words of this row and the next are fixed, so showState merely shows or hides them.
    mainRow_ = factRow(QStringLiteral("Main computer"), factText(QStringLiteral("Yes"), QStringLiteral("machinePage.main")));
    defaultRow_ = factRow(QStringLiteral("Default"), factText(QStringLiteral("Work goes here first"), QStringLiteral("machinePage.default")));
    form_->addSection(std::nullopt, {factRow(QStringLiteral("Status"), status_), lastSeenRow_, platformRow_, versionRow_, mainRow_, defaultRow_});

    // 2. Work here first.
    useDefault_ = std::make_unique<MachinePageButton>(SymbolName("star"), QStringLiteral("Use as default"), QStringLiteral("machinePage.useDefault"), false);
    connect(useDefault_->button(), &QAbstractButton::clicked, this, &MachineSettingsView::makeDefault);
    defaultSection_ = form_->addSection(std::nullopt, {useDefault_->button()},
                                        QStringLiteral("Work goes to the default computer first. When it is offline, another connected "
                                                       "computer takes it."));

    // 3 and 4. The AI tools, and signing in again those that need it.
    engines_ = ConnectSheetParts::keyedRows(true);
    enginesSection_ = form_->addSection(QStringLiteral("AI on this computer"), {engines_});
    ConnectSheetParts::keyedRow(engines_);
    // Each block stands as a section of its own would.
    signIns_ = ConnectSheetParts::keyedRows(false, QLForm::sectionSpacing);
    signInSection_ = form_->addSection(std::nullopt, {signIns_});
    ConnectSheetParts::keyedRow(signIns_);

    // 5. Keys.
    keys_ = factText(QString(), QStringLiteral("machinePage.keys"));
    keysSection_ = form_->addSection(std::nullopt, {factRow(QStringLiteral("Keys on this computer"), keys_)},
                                     QStringLiteral("Key names only. The keys themselves never leave this computer."));

    // 6. Folders.
    folders_ = ConnectSheetParts::keyedRows(true);
    // The footer starts as a single space because its words depend on the platform; showState sets
    // them through setFooter.
    foldersSection_ = form_->addSection(QStringLiteral("Folders"), {folders_}, QStringLiteral(" "));
    ConnectSheetParts::keyedRow(folders_);

    // 7. First job.
    sendJob_ = std::make_unique<MachinePageButton>(SymbolName("paperplane"), QStringLiteral("Send a job"), QStringLiteral("machinePage.sendJob"), true);
    connect(sendJob_->button(), &QAbstractButton::clicked, this, &MachineSettingsView::sendFirstJob);
    jobNote_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    jobNote_->setObjectName(QStringLiteral("machinePage.jobNote"));
    changeRouting_ = new QLTextButton(QStringLiteral("Change routing"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)});
    changeRouting_->setObjectName(QStringLiteral("machinePage.changeRouting"));
    connect(changeRouting_, &QAbstractButton::clicked, this, &MachineSettingsView::openRouting);
    jobSection_ = form_->addSection(std::nullopt, {sendJob_->button()});
    // The footer under the button, as a section's footer stands (6 above): the note, then the link.
    auto* jobFooter = new QWidget(jobSection_);
    jobFooter->setObjectName(QStringLiteral("machinePage.jobFooter"));
    auto* footerColumn = new QVBoxLayout(jobFooter);
    footerColumn->setContentsMargins(0, 6, 0, 0);
    footerColumn->setSpacing(6);
    footerColumn->addWidget(jobNote_);
    footerColumn->addWidget(changeRouting_, 0, Qt::AlignLeft);
    // The footer goes into the section's own layout, so it is hidden together with the button when
    // the section is.
    jobSection_->layout()->addWidget(jobFooter);

    // 8. Remove.
    remove_ = new QLTextButton(QStringLiteral("Remove this computer"), QLTextButtonStyle{});
    remove_->setDestructiveRole(true);
    remove_->setObjectName(QStringLiteral("machinePage.remove"));
    connect(remove_, &QAbstractButton::clicked, this, &MachineSettingsView::confirmRemove);
    // This footer too starts as a space; its words change once the computer is removed.
    removeSection_ = form_->addSection(std::nullopt, {remove_}, QStringLiteral(" "));
}

// Brings all sections in line with machine_ and the action flags. It takes its values from the
// fields and not from the widgets, so it can be called at any time after setupContent. Whatever it
// shows in one state it must also hide in the others, since the widgets stay.
void MachineSettingsView::showState() {
    const ConnectSheetParts::KeyboardHold keep(this, keyboard_);
    const KnownMachine& m = machine_;

    // 1. Facts.
    const MachineStatus status = m.status(hasOwnAI_);
    // The result of find is dereferenced directly, so each symbol a status can give has to be one
    // that SymbolName knows.
    ConnectSheetParts::setLabel(status_, *SymbolName::find(status.symbol()), status.words(), MachinesSection::statusColor(status));
    const std::optional<QString> seen = m.lastSeen();
    lastSeen_->setText(seen ? relativeDateText(seen) : QString());
    QLForm::showRow(lastSeenRow_, seen.has_value());
    const std::optional<QString> platform = m.platformName();
    platform_->setText(platform.value_or(QString()));
    QLForm::showRow(platformRow_, platform.has_value());
    std::optional<QString> version;
    // The runner version of the world record comes first; the agent's own is used only when that
    // one is absent. With neither, the row is hidden.
    if (m.world && m.world->runnerVersion) version = m.world->runnerVersion;
    else if (m.agent && m.agent->agentVersion) version = m.agent->agentVersion;
    version_->setText(version ? shownVersion(*version) : QString());
    QLForm::showRow(versionRow_, version.has_value());
    QLForm::showRow(mainRow_, m.isHomeBase);
    QLForm::showRow(defaultRow_, m.isDefault);

    // 2. Work here first.
    defaultSection_->setVisible(!m.isDefault);
    useDefault_->show(sending_ ? QStringLiteral("Saving") : QStringLiteral("Use as default"), !sending_, false);

    // 3 and 4. The AI tools, and signing in again those that need it.
    const QList<WorldMachineEngine> engines = m.world ? m.world->engines.value_or(QList<WorldMachineEngine>{}) : QList<WorldMachineEngine>{};
    // The provider is the key in both lists below. A row or block whose provider is still present
    // is updated by the last function instead of being made again, which keeps alive a sign-in
    // that its control is following.
    const auto providerOf = [](const WorldMachineEngine& engine) -> QString { return engine.provider; };
    engines_->setItems<MachineEngineRow>(
        engines, providerOf,
        [](const WorldMachineEngine& engine) {
            auto* row = new MachineEngineRow;
            row->setEngine(engine);
            return row;
        },
        [](MachineEngineRow* row, const WorldMachineEngine& engine) { row->setEngine(engine); });
    enginesSection_->setVisible(!engines.isEmpty());
    // Every tool whose word is not signed_in gets a block, whether it is expired, missing or
    // something else. Three tools with one signed in give three rows above and two blocks here.
    QList<WorldMachineEngine> signingIn;
    for (const WorldMachineEngine& engine : engines)
        if (engine.statusWord() != QLatin1String("signed_in")) signingIn.append(engine);
    signIns_->setItems<MachineSignInBlock>(
        signingIn, providerOf,
        [this, name = m.name](const WorldMachineEngine& engine) {
            auto* block = new MachineSignInBlock(api_, name, engine.provider);
            // A block made after setHaptics was called gets the stored haptics here; setHaptics
            // itself reaches the blocks that already stand.
            for (SignInAgainButton* control : block->findChildren<SignInAgainButton*>()) control->setHaptics(haptics_);
            // The plain block pointer is good for as long as the connection is, because the sender
            // is a button inside that block. The command is read at the click, since setEngine may
            // have changed it after the block was made.
            connect(block->copyButton(), &QAbstractButton::clicked, this, [this, block] {
                ConnectSheetParts::copy(block->command());
                copiedCommand_ = block->command();
                // Updates all blocks and not just this one, so a button that read "Copied" for a
                // different command goes back to "Copy".
                showState();
            });
            block->setEngine(engine, copiedCommand_);
            return block;
        },
        [this](MachineSignInBlock* block, const WorldMachineEngine& engine) { block->setEngine(engine, copiedCommand_); });
    signInSection_->setVisible(!signingIn.isEmpty());

    // 5. Keys.
    const QStringList keys = m.world ? m.world->keys.value_or(QStringList{}) : QStringList{};
    QStringList names;
    for (const QString& key : keys) names.append(makerDisplayName(key));
    keys_->setText(names.join(QStringLiteral(", ")));
    keysSection_->setVisible(!keys.isEmpty());

    // 6. Folders.
    const QStringList roots = m.agent ? m.agent->roots.value_or(QStringList{}) : QStringList{};
    // The path is both the key and the whole content of a row, so a changed path is simply a
    // different row and no update function is needed.
    folders_->setItems(roots, [](const QString& root) -> QString { return root; },
                       [](const QString& root) {
                           // One line in the callout font, cut in the middle: the start and the end of a path
                           // say the most about it.
                           QWidget* row = ConnectSheetParts::pathLabel(SymbolName("folder"), root, QLFont::callout(), QStringLiteral("machinePage.folder"));
                           ConnectSheetParts::padAsFormRow(row);
                           return row;
                       });
    // Without a world record the platform is not known, and the general wording is used.
    const bool mac = m.world && m.world->platform == QStringLiteral("mac");
    ConnectSheetParts::setFooter(foldersSection_, mac ? QStringLiteral("Change these on that Mac in quorlith, Computer, This Mac.")
                                                      : QStringLiteral("Change these on that computer."));
    foldersSection_->setVisible(!roots.isEmpty());

    // 7. First job.
    jobSection_->setVisible(m.isOnline() && !removed_);
    sendJob_->show(QStringLiteral("Send a job"), !sending_, sending_);
    // Every failure of the page's actions shows here, and only here: while this section is hidden (the
    // computer offline or removed) a failed action changes nothing on the page.
    jobNote_->setText(sent_ ? *sent_ : problem_ ? *problem_ : QStringLiteral("Asks: How much disk space is free on this computer?"));
    jobNote_->setColor(problem_ ? std::optional<QColor>(Color::caution()) : std::nullopt);
    // Both are needed: routingIssue_ keeps its value when problem_ is cleared, so testing problem_
    // as well takes the link away as soon as a new attempt starts.
    changeRouting_->setVisible(routingIssue_ && problem_);

    // 8. Remove.
    removeSection_->setVisible(!m.tokens.isEmpty() || !m.installCodes.isEmpty());
    remove_->setEnabled(!removed_ && !removing_);
    ConnectSheetParts::setFooter(removeSection_, removed_ ? QStringLiteral("Removed. Your bots no longer work on it.")
                                                          : QStringLiteral("Your bots stop working on it. You can connect it again any time."));
}

// Stored for the sign-in blocks that showState makes later, and handed at once to the controls
// that exist now.
void MachineSettingsView::setHaptics(Haptics* haptics) {
    haptics_ = haptics;
    for (SignInAgainButton* control : findChildren<SignInAgainButton*>()) control->setHaptics(haptics);
}

// While a routing sheet is open, another request does nothing. If the page was given no routing
// editor function, the sheet is built with a null editor.
void MachineSettingsView::openRouting() {
    if (routing_) return;
    auto* sheet = new RoutingSheet(routingEditor_ ? routingEditor_(nullptr) : nullptr, QStringLiteral("machinePage.routing"), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    routing_ = sheet;
    QLSheetCard::present(*sheet);
}

#include "moc_MachineSettingsView.cpp"
