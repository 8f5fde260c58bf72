#include "Quorlith/Computers/MachineSettingsView.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/RoutingSheet.h"
#include "Quorlith/Computers/SignInAgainButton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

namespace {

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

QWidget* factRow(const QString& label, const QString& value, const QString& objectName) {
    auto* text = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1);
    text->setObjectName(objectName);
    return factRow(label, text);
}

QLText* problemText(const QString& text) {
    auto* shown = new QLText(text, QLFont::footnote(), QLText::Tone::secondary, 0);
    shown->setObjectName(QStringLiteral("machinePage.problem"));
    shown->setColor(Color::caution());
    return shown;
}

}

MachineSettingsView::MachineSettingsView(KnownMachine machine, MachinesModel& model, std::optional<bool> hasOwnAI, API api,
                                         RoutingEditor routingEditor, QWidget* parent)
    : QDialog(parent), machine_(std::move(machine)), model_(&model), hasOwnAI_(hasOwnAI), api_(std::move(api)),
      routingEditor_(std::move(routingEditor)) {
    setObjectName(QStringLiteral("machinePage"));
    host_ = ConnectSheetParts::frame(this, machine_.name);
    // The page follows the model: after a reload it shows the reloaded row.
    connect(&model, &MachinesModel::changed, this, [this] {
        if (!model_) return;
        if (const std::optional<KnownMachine> fresh = model_->machine(machine_.name)) {
            machine_ = *fresh;
            rebuild();
        }
    });
    rebuild();
}

QString MachineSettingsView::shownVersion(const QString& version) {
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    return plus < 0 ? version : version.left(plus);
}

QString MachineSettingsView::engineDisplayName(const QString& provider) { return engineToolName(provider).value_or(provider); }

void MachineSettingsView::makeDefault() {
    if (sending_) return;
    sending_ = true;
    rebuild();
    [](QPointer<MachineSettingsView> self, API api, QString name) -> QCoro::Task<> {
        std::optional<QString> failure;
        const QString path = QStringLiteral("/api/world/machines/") + API::encodePathSegment(name);
        const QJsonObject body{{QStringLiteral("preferred"), true}};
        try {
            (void)co_await api.request<JSONValue>(QStringLiteral("PUT"), path, body, 20);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        if (failure) {
            self->problem_ = failure;
            self->problemAt_ = Where::defaultSection;
        } else {
            self->problem_.reset();
            const QPointer<MachinesModel> model = self->model_;
            if (model) co_await model->load();
            if (!self) co_return;
        }
        self->sending_ = false;
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, machine_.name);
}

void MachineSettingsView::sendFirstJob() {
    if (sending_) return;
    sending_ = true;
    problem_.reset();
    sent_.reset();
    rebuild();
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
            routing = error.kind() == APIError::Kind::forbidden || error.kind() == APIError::Kind::conflict;
            failure = error.text();
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        if (answer) {
            const QString to = answer->job && answer->job->machine ? *answer->job->machine : name;
            self->sent_ = QStringLiteral("Sent to ") + to + QStringLiteral(". The answer shows in your chat.");
        } else {
            if (routing) self->routingIssue_ = *routing;
            self->problem_ = failure;
            self->problemAt_ = Where::firstJob;
        }
        self->sending_ = false;
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, machine_.name);
}

void MachineSettingsView::confirmRemove() {
    if (removed_ || removing_) return;
    auto* ask = new QMessageBox(QMessageBox::Warning, QStringLiteral("Remove ") + machine_.name + QStringLiteral("?"),
                                QStringLiteral("Your bots will stop working on this computer. You can connect it again any time."),
                                QMessageBox::Cancel, this);
    ask->setObjectName(QStringLiteral("machinePage.confirm"));
    QAbstractButton* remove = ask->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    connect(remove, &QAbstractButton::clicked, this, &MachineSettingsView::removeComputer);
    ask->open();
}

void MachineSettingsView::removeComputer() {
    if (removed_ || removing_) return;
    QStringList ids;
    for (const MachineTokenRow& row : machine_.tokens) ids.append(row.id);
    for (const MachineTokenRow& row : machine_.installCodes) ids.append(row.id);
    if (ids.isEmpty()) {
        removed_ = true;
        rebuild();
        return;
    }
    removing_ = true;
    rebuild();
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
            if (failure) break;
        }
        if (!self) co_return;
        self->removing_ = false;
        if (failure) {
            self->problem_ = failure;
            self->problemAt_ = Where::remove;
        } else {
            self->removed_ = true;
        }
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<MachineSettingsView>(this), api_, ids);
}

void MachineSettingsView::rebuild() {
    // The sign-in buttons step out of the old form before it goes, to be placed again below.
    for (const QPointer<SignInAgainButton>& button : std::as_const(signIns_))
        if (button) button->setParent(nullptr);
    QHash<QString, QPointer<SignInAgainButton>> unplaced = std::exchange(signIns_, {});
    form_ = ConnectSheetParts::freshForm(host_, form_);
    const KnownMachine& m = machine_;

    // 1. Facts.
    const MachineStatus status = m.status(hasOwnAI_);
    QList<QWidget*> facts;
    QWidget* statusLabel = ConnectSheetParts::label(*SymbolName::find(status.symbol()), status.words(),
                                                    status.kind == MachineStatus::Kind::online ? std::optional<QColor>(Color::positive())
                                                                                               : std::nullopt,
                                                    QStringLiteral("machinePage.status"));
    statusLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    facts.append(factRow(QStringLiteral("Status"), statusLabel));
    if (const std::optional<QString> seen = m.lastSeen())
        facts.append(factRow(QStringLiteral("Last seen"), relativeDateText(seen), QStringLiteral("machinePage.lastSeen")));
    if (const std::optional<QString> platform = m.platformName())
        facts.append(factRow(QStringLiteral("Platform"), *platform, QStringLiteral("machinePage.platform")));
    std::optional<QString> version;
    if (m.world && m.world->runnerVersion) version = m.world->runnerVersion;
    else if (m.agent && m.agent->agentVersion) version = m.agent->agentVersion;
    if (version) facts.append(factRow(QStringLiteral("Runner version"), shownVersion(*version), QStringLiteral("machinePage.version")));
    if (m.isHomeBase) facts.append(factRow(QStringLiteral("Main computer"), QStringLiteral("Yes"), QStringLiteral("machinePage.main")));
    if (m.isDefault)
        facts.append(factRow(QStringLiteral("Default"), QStringLiteral("Work goes here first"), QStringLiteral("machinePage.default")));
    form_->addSection(std::nullopt, facts);

    // 2. Work here first.
    if (!m.isDefault) {
        auto* use = new QLTextButton(sending_ ? QStringLiteral("Saving") : QStringLiteral("Use as default"), QLTextButtonStyle{});
        use->setObjectName(QStringLiteral("machinePage.useDefault"));
        use->setEnabled(!sending_);
        connect(use, &QAbstractButton::clicked, this, &MachineSettingsView::makeDefault);
        QList<QWidget*> rows{use};
        if (problem_ && problemAt_ == Where::defaultSection) rows.append(problemText(*problem_));
        form_->addSection(std::nullopt, rows,
                          QStringLiteral("Work goes to the default computer first. When it is offline, another connected computer takes it."));
    }

    // 3 and 4. The AI tools, and signing in again those that need it.
    const QList<WorldMachineEngine> engines = m.world ? m.world->engines.value_or(QList<WorldMachineEngine>{}) : QList<WorldMachineEngine>{};
    if (!engines.isEmpty()) {
        QList<QWidget*> rows;
        for (const WorldMachineEngine& engine : engines) {
            const QString word = engine.statusWord();
            QString state;
            std::optional<QColor> color;
            if (word == QLatin1String("signed_in")) {
                state = QStringLiteral("Signed in");
                color = Color::positive();
            } else if (word == QLatin1String("expired")) {
                state = QStringLiteral("Signed out");
                color = Color::caution();
            } else {
                state = engine.version ? QStringLiteral("Installed, not signed in") : QStringLiteral("Not signed in");
            }
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("machinePage.engine"));
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(0, 2, 0, 2);
            column->setSpacing(6);
            auto* line = new QHBoxLayout;
            line->setSpacing(10);
            line->addWidget(new QLText(engineDisplayName(engine.provider), QLFont::body(QFont::Medium), QLText::Tone::primary, 1, row), 1);
            auto* stateText = new QLText(state, QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1, row);
            stateText->setObjectName(QStringLiteral("machinePage.engineState"));
            if (word == QLatin1String("missing")) stateText->setTone(QLText::Tone::secondary);
            if (color) stateText->setColor(*color);
            line->addWidget(stateText);
            column->addLayout(line);
            if (engine.version) column->addWidget(new QLText(*engine.version, QLFont::caption(), QLText::Tone::secondary, 1, row));
            const QList<EngineModel> models = engine.models.value_or(QList<EngineModel>{});
            for (qsizetype i = 0; i < models.size() && i < 3; ++i) {
                const QString name = models.at(i).name ? *models.at(i).name : models.at(i).id;
                column->addWidget(new QLText(name, QLFont::caption(QFont::Medium), QLText::Tone::primary, 1, row));
            }
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            rows.append(row);
        }
        form_->addSection(QStringLiteral("AI on this computer"), rows);

        for (const WorldMachineEngine& engine : engines) {
            if (engine.statusWord() == QLatin1String("signed_in")) continue;
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("machinePage.signIn"));
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(10);
            column->addWidget(new QLText(engineDisplayName(engine.provider) + QStringLiteral(" needs you to sign in again on ") + m.name,
                                         QLFont::headline(), QLText::Tone::primary, 0, block));
            if (engine.signIn) {
                auto* line = new QHBoxLayout;
                line->addWidget(ConnectSheetParts::codeText(*engine.signIn, QStringLiteral("machinePage.signInCommand")), 1);
                auto* copy = new QLTextButton(copiedCommand_ == engine.signIn ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                              QLTextButtonStyle{});
                copy->setObjectName(QStringLiteral("machinePage.copyCommand"));
                connect(copy, &QAbstractButton::clicked, this, [this, command = *engine.signIn] {
                    ConnectSheetParts::copy(command);
                    copiedCommand_ = command;
                    rebuild();
                });
                line->addWidget(copy);
                column->addLayout(line);
                column->addWidget(new QLText(QStringLiteral("Run it on ") + m.name + QStringLiteral(", then follow the sign-in page."),
                                             QLFont::footnote(), QLText::Tone::secondary, 0, block));
            }
            SignInAgainButton* signIn = unplaced.take(engine.provider);
            if (!signIn) signIn = new SignInAgainButton(api_, m.name, engine.provider);
            column->addWidget(signIn);
            signIn->show();
            signIns_.insert(engine.provider, signIn);
            block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            form_->addSection(std::nullopt, {block});
        }
    }

    // 5. Keys.
    const QStringList keys = m.world ? m.world->keys.value_or(QStringList{}) : QStringList{};
    if (!keys.isEmpty()) {
        QStringList names;
        for (const QString& key : keys) names.append(makerDisplayName(key));
        form_->addSection(std::nullopt, {factRow(QStringLiteral("Keys on this computer"), names.join(QStringLiteral(", ")),
                                                 QStringLiteral("machinePage.keys"))},
                          QStringLiteral("Key names only. The keys themselves never leave this computer."));
    }

    // 6. Folders.
    const QStringList roots = m.agent ? m.agent->roots.value_or(QStringList{}) : QStringList{};
    if (!roots.isEmpty()) {
        QList<QWidget*> rows;
        for (const QString& root : roots) rows.append(ConnectSheetParts::label(SymbolName("folder"), root, Color::ink(), QStringLiteral("machinePage.folder")));
        const bool mac = m.world && m.world->platform == QStringLiteral("mac");
        form_->addSection(QStringLiteral("Folders"), rows,
                          mac ? QStringLiteral("Change these on that Mac in quorlith, Computer, This Mac.")
                              : QStringLiteral("Change these on that computer."));
    }

    // 7. First job.
    if (m.isOnline() && !removed_) {
        auto* send = new QLTextButton(QStringLiteral("Send a job"), QLTextButtonStyle{});
        send->setObjectName(QStringLiteral("machinePage.sendJob"));
        send->setEnabled(!sending_);
        connect(send, &QAbstractButton::clicked, this, &MachineSettingsView::sendFirstJob);
        QList<QWidget*> rows{send};
        const bool showProblem = problem_ && problemAt_ == Where::firstJob;
        auto* note = new QLText(sent_ ? *sent_ : showProblem ? *problem_ : QStringLiteral("Asks: How much disk space is free on this computer?"),
                                QLFont::footnote(), QLText::Tone::secondary, 0);
        note->setObjectName(QStringLiteral("machinePage.jobNote"));
        if (!sent_ && showProblem) note->setColor(Color::caution());
        rows.append(note);
        if (routingIssue_ && showProblem) {
            auto* routing = new QLTextButton(QStringLiteral("Change routing"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)});
            routing->setObjectName(QStringLiteral("machinePage.changeRouting"));
            connect(routing, &QAbstractButton::clicked, this, &MachineSettingsView::openRouting);
            rows.append(routing);
        }
        form_->addSection(std::nullopt, rows);
    }

    // 8. Remove.
    if (!m.tokens.isEmpty() || !m.installCodes.isEmpty()) {
        auto* remove = new QLTextButton(QStringLiteral("Remove this computer"), QLTextButtonStyle{});
        remove->setDestructiveRole(true);
        remove->setObjectName(QStringLiteral("machinePage.remove"));
        remove->setEnabled(!removed_ && !removing_);
        connect(remove, &QAbstractButton::clicked, this, &MachineSettingsView::confirmRemove);
        QList<QWidget*> rows{remove};
        if (problem_ && problemAt_ == Where::remove) rows.append(problemText(*problem_));
        form_->addSection(std::nullopt, rows,
                          removed_ ? QStringLiteral("Removed. Your bots no longer work on it.")
                                   : QStringLiteral("Your bots stop working on it. You can connect it again any time."));
    }
    // Engines that no longer need a sign-in take their buttons with them.
    for (const QPointer<SignInAgainButton>& button : std::as_const(unplaced)) delete button.data();
}

void MachineSettingsView::openRouting() {
    if (routing_) return;
    auto* sheet = new RoutingSheet(routingEditor_ ? routingEditor_(nullptr) : nullptr, QStringLiteral("machinePage.routing"), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    routing_ = sheet;
    sheet->open();
}

#include "moc_MachineSettingsView.cpp"
