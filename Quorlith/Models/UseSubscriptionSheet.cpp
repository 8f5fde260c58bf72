/*
 * Shows the sign-in form and runs its two waits, loading the computers and sending the job. The
 * widgets are made once in setupContent; after that, state changes go into the members first and
 * rebuild copies them into the widgets, so rebuild is the one place that decides what is visible,
 * selected and enabled. Both waits run as coroutines that hold the view through a QPointer, since
 * it can be destroyed before they resume. Picks in the two pickers come back through setEngineID
 * and setMachineName, which rebuild only on a real change.
 */
#include "Quorlith/Models/UseSubscriptionSheet.h"

#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString signInPath = QStringLiteral("/api/world/home-base/engines/sign-in");

// What a failed sign-in request says: the service's missing or unready route has one sentence of its own.
QString sendFailureText(const std::exception_ptr& failure) {
    // An exception_ptr cannot be inspected directly, so the failure is thrown again here to sort
    // it by type.
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        switch (error.kind()) {
        case APIError::Kind::notFound:
        case APIError::Kind::notOnServer: return UseSubscriptionSheet::notReady;
        // A server failure is sorted by its status: 404 (not found), 501 (not implemented) and 503
        // (unavailable) read as a route that is not ready. Another status, such as 500, leaves the
        // switch and gets the error's own text, or the general sentence when that text is empty.
        case APIError::Kind::server:
            if (error.status() == 404 || error.status() == 501 || error.status() == 503) return UseSubscriptionSheet::notReady;
            break;
        default: break;
        }
        const QString text = error.text();
        return text.isEmpty() ? QStringLiteral("The sign-in job could not be sent.") : text;
    } catch (const Failure& other) {
        return other.text();
    } catch (...) {
        return QStringLiteral("The sign-in job could not be sent.");
    }
}

}  // namespace

QList<UseSubscriptionSheet::SubOption> UseSubscriptionSheet::options(const QList<ModelProviderRow>& providers,
                                                                     const QList<AIEngine>& engines) {
    QList<SubOption> list{{QStringLiteral("chatgpt"), QStringLiteral("ChatGPT")}, {QStringLiteral("claude"), QStringLiteral("Claude")},
                          {QStringLiteral("supergrok"), QStringLiteral("SuperGrok")}, {QStringLiteral("gemini"), QStringLiteral("Gemini")},
                          {QStringLiteral("muse"), QStringLiteral("Muse")}, {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")}};
    // The list is captured by reference, so entries appended below count as listed too, and a
    // provider id that occurs twice is added once. A provider with an unfamiliar id but the name
    // "Claude" is also skipped, because the name matches a fixed entry.
    const auto listed = [&list](const QString& id, const std::optional<QString>& name) {
        for (const SubOption& option : list)
            if (option.id == id || (name && option.name == *name)) return true;
        return false;
    };
    for (const ModelProviderRow& row : providers) {
        if (row.id == QLatin1String("claude-code") || row.id == QLatin1String("openai-compatible")) continue;
        if (listed(row.id, row.name)) continue;
        list.append({row.id, row.name});
    }
    for (const AIEngine& engine : engines) {
        // Engines are compared by id alone, so one that shares a shown name with an earlier entry
        // but has its own id still gets a line.
        if (listed(engine.id, std::nullopt)) continue;
        list.append({engine.id, engine.name});
    }
    return list;
}

UseSubscriptionSheet::UseSubscriptionSheet(const API& api, ModelStore& store, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), api_(api), store_(store), onChanged_(std::move(onChanged)), machines_(api) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new QLForm(this);
    layout->addWidget(form_);
    // The widgets must exist before the first rebuild, which uses the pickers, the texts and the
    // send button without checking them for null.
    setupContent();
    // The service picker follows the store's lists while the view is open.
    connect(&store_, &ModelStore::changed, this, &UseSubscriptionSheet::rebuild);
    connect(&machines_, &MachinesModel::changed, this, &UseSubscriptionSheet::rebuild);
    rebuild();
}

UseSubscriptionSheet::~UseSubscriptionSheet() = default;

void UseSubscriptionSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    prepare();
}

void UseSubscriptionSheet::setEngineID(const QString& id) {
    if (engineID_ == id) return;
    engineID_ = id;
    rebuild();
}

void UseSubscriptionSheet::setMachineName(const QString& name) {
    if (machineName_ == name) return;
    machineName_ = name;
    rebuild();
}

// The lambda captures nothing and takes what it needs as parameters: a coroutine keeps its
// parameters in its own frame, while captures would live in the temporary lambda object, which is
// gone once the coroutine first suspends.
void UseSubscriptionSheet::prepare() {
    // Latest wins: an earlier load that ends later picks nothing.
    [](QPointer<UseSubscriptionSheet> self, QPointer<MachinesModel> machines, int generation) -> QCoro::Task<> {
        if (!machines) co_return;
        co_await machines->load();
        // The view is tested before its generation is read, as it may have been destroyed during
        // the wait. If the view is shown twice, the loads carry 1 and 2; when load 1 ends last, 1
        // no longer equals 2 and it stops here.
        if (!self || generation != self->loadGeneration_) co_return;
        self->pickMachine();
    }(this, &machines_, ++loadGeneration_);
}

void UseSubscriptionSheet::pickMachine() {
    // A name already chosen is kept, even when the newly loaded list does not contain it.
    if (!machineName_.isEmpty()) return;
    const QList<KnownMachine>& known = machines_.machines();
    const auto online = std::find_if(known.begin(), known.end(), [](const KnownMachine& machine) { return machine.isOnline(); });
    if (online != known.end()) setMachineName(online->name);
    else if (!known.isEmpty()) setMachineName(known.first().name);
}

void UseSubscriptionSheet::send() {
    // One job at a time: sending_ stays set until finish, so a second click during the wait does
    // nothing.
    if (sending_ || machineName_.isEmpty()) return;
    sending_ = true;
    rebuild();
    const QJsonObject body{{QStringLiteral("engine"), engineID_}, {QStringLiteral("machine"), machineName_}};
    // The body, the API and the computer's name are copied in when the job is sent. The owner may
    // pick another computer during the wait, and the result still names the one the job went to.
    [](QPointer<UseSubscriptionSheet> self, API api, QJsonObject body, QString machine) -> QCoro::Task<> {
        std::optional<QString> result;
        bool accepted = false;
        try {
            (void)co_await api.request<JSONValue>(QStringLiteral("POST"), signInPath, QJsonValue(body), 20);
            accepted = true;
            result = QStringLiteral("A sign-in job was sent to ") + machine +
                     QStringLiteral(". Open the official app or command line on that computer and finish signing in.");
        } catch (...) {
            result = sendFailureText(std::current_exception());
        }
        // The request is not tied to the view's lifetime, so its outcome is dropped when the view
        // is gone or the API is no longer open.
        if (!self || !api.open()) co_return;
        self->finish(result, accepted);
    }(this, api_, body, machineName_);
}

// The outcome is stored and shown before the callback runs, so the callback finds the view up to
// date. A failed job shows its text but does not call it.
void UseSubscriptionSheet::finish(std::optional<QString> result, bool accepted) {
    result_ = std::move(result);
    sending_ = false;
    rebuild();
    if (accepted && onChanged_) onChanged_();
}

namespace {

// Brings a picker's choices to the list given without making it again: the keyboard, and an open list,
// stay on it. Only a list that really changed is refilled; the selection is set quietly.
void setChoices(QLPicker* picker, const QList<QLPicker::Choice>& choices, const QVariant& selection) {
    QComboBox* control = picker->control();
    // Clearing, filling and setting the index all move the combo box's current index. With its
    // signals blocked, these changes do not come back as if the owner had picked something.
    const QSignalBlocker quiet(control);
    // Lists are the same when their values match in number and order; the texts are not compared.
    // A computer that goes online only gains " (on)" in its text, so its entry is relabelled in
    // place.
    bool same = control->count() == choices.size();
    for (int i = 0; same && i < control->count(); ++i) same = control->itemData(i) == choices.at(i).value;
    if (same) {
        for (int i = 0; i < control->count(); ++i) control->setItemText(i, choices.at(i).text);
    } else {
        control->clear();
        for (const QLPicker::Choice& choice : choices) control->addItem(choice.text, choice.value);
    }
    // findData gives -1 for a value that is not in the list, and setting that index shows no
    // selection. The view's chosen id or name stays as it was, so it is selected again once the
    // list has it.
    const int index = control->findData(selection);
    control->setCurrentIndex(index);
}

}  // namespace

void UseSubscriptionSheet::setupContent() {
    form_->addSection(std::nullopt, {new QLText(QStringLiteral("This signs in on a computer you have already connected, through the "
                                                               "official app or command line. quorlith sends a sign-in job to the "
                                                               "machine you pick. Nothing is typed here."),
                                                QLFont::subheadline(), QLText::Tone::secondary, 0)});

    // Both pickers start without choices; rebuild fills them through setChoices.
    service_ = new QLPicker(QStringLiteral("Service"), {}, QVariant());
    service_->setObjectName(QStringLiteral("subscription.service"));
    connect(service_, &QLPicker::selectionChanged, this, [this](const QVariant& value) { setEngineID(value.toString()); });
    form_->addSection(QStringLiteral("Subscription"), {service_});

    auto* computer = new QWidget;
    auto* computerColumn = new QVBoxLayout(computer);
    computerColumn->setContentsMargins(0, 0, 0, 0);
    noComputer_ = new QLText(QStringLiteral("Add a computer first, then you can sign in a subscription on it."), QLFont::body(),
                             QLText::Tone::secondary, 0, computer);
    noComputer_->setObjectName(QStringLiteral("subscription.noComputer"));
    computerColumn->addWidget(noComputer_);
    machine_ = new QLPicker(QStringLiteral("Machine"), {}, QVariant(), computer);
    machine_->setObjectName(QStringLiteral("subscription.machine"));
    connect(machine_, &QLPicker::selectionChanged, this, [this](const QVariant& value) { setMachineName(value.toString()); });
    computerColumn->addWidget(machine_);
    form_->addSection(QStringLiteral("Computer"), {computer});

    resultText_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    resultText_->setObjectName(QStringLiteral("subscription.result"));
    resultSection_ = form_->addSection(std::nullopt, {resultText_});

    send_ = new QLTextButton(QStringLiteral("Send the sign-in to this computer"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)});
    send_->setObjectName(QStringLiteral("subscription.send"));
    connect(send_, &QAbstractButton::clicked, this, &UseSubscriptionSheet::send);
    form_->addSection(std::nullopt, {send_});
}

void UseSubscriptionSheet::rebuild() {
    // The form is made once; each change of the lists or of a choice sets what it shows, so the picker
    // in use keeps the keyboard (and its open list) through a reload.
    QList<QLPicker::Choice> services;
    for (const SubOption& option : options(store_.providers(), store_.engines())) services.append({option.name, option.id});
    setChoices(service_, services, engineID_);

    // An empty list means there is no computer only after a load. Until then the machine picker
    // stays visible, so the advice to add a computer does not flash up while loading.
    const bool noComputer = machines_.loaded() && machines_.machines().isEmpty();
    noComputer_->setVisible(noComputer);
    machine_->setVisible(!noComputer);
    // The " (on)" mark is in the text only. The value is the bare name, which machineName_ holds
    // and send posts.
    QList<QLPicker::Choice> names;
    for (const KnownMachine& machine : machines_.machines())
        names.append({machine.isOnline() ? machine.name + QStringLiteral(" (on)") : machine.name, machine.name});
    setChoices(machine_, names, machineName_);

    resultSection_->setVisible(result_.has_value());
    resultText_->setText(result_.value_or(QString()));

    send_->setText(sending_ ? QStringLiteral("Sending the sign-in job") : QStringLiteral("Send the sign-in to this computer"));
    // The button is enabled under the same two conditions that send checks, so they must change
    // together.
    send_->setEnabled(!sending_ && !machineName_.isEmpty());
}

#include "moc_UseSubscriptionSheet.cpp"
