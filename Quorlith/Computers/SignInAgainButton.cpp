/*
 * Starts a sign-in for an AI tool on another computer and shows how it goes. signIn() posts the
 * request; when the answer names a job, a SignInFollow polls that job and hands each round's
 * result to landFollow(). Both paths write view_, problem_ or loading_ and then call rebuild(),
 * which alone decides what the controls show. The requests are coroutines that can outlive the
 * widget, so they reach it through a QPointer and test that after waiting.
 */
#include "Quorlith/Computers/SignInAgainButton.h"

#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Platform/Haptics.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString signInPath = QStringLiteral("/api/world/machines/sign-in");

struct JobHandle {
    QString id;
    static JobHandle fromJson(const QJsonValue& json) { return {JsonReader(json).string(QStringLiteral("id"))}; }
};

}

// Follows one sign-in job: asks for it every interval, at most `attempts` times, until it is signed in
// or failed. It lives under the application, not the control: the job is followed to its end also when
// the page that started it is closed; the control, while it is there, shows each answer.
class SignInFollow final : public QObject {
public:
    // The first question goes out after one interval, not at once, because the answer that started
    // the job has just been received.
    SignInFollow(API api, QString path, int intervalMs, int attempts, SignInAgainButton* control)
        : QObject(QCoreApplication::instance()), api_(std::move(api)), path_(std::move(path)), left_(attempts), control_(control) {
        // Single shot, and started again only after a round has been handled, so a slow answer
        // never overlaps with the next question.
        timer_.setSingleShot(true);
        timer_.setInterval(intervalMs);
        connect(&timer_, &QTimer::timeout, this, &SignInFollow::ask);
        timer_.start();
    }

private:
    void ask() {
        // Counts rounds, not requests: the immediate second try below costs nothing extra. With 3
        // attempts the count goes 2, 1, 0, and the third round is the last.
        --left_;
        // The lambda captures nothing on purpose. Its parameters are copied into the coroutine and
        // last until it ends, while captures would be gone with the lambda object after the first
        // wait.
        [](QPointer<SignInFollow> self, API api, QString path) -> QCoro::Task<> {
            std::optional<SignInAgainButton::SignInJob> answer;
            // A request that found no service or no answer in time goes once more at once.
            for (int attempt = 0; attempt < 2 && !answer; ++attempt) {
                try {
                    SignInAgainButton::SignInJob got = co_await api.request<SignInAgainButton::SignInJob>(QStringLiteral("GET"), path, std::nullopt, 20);
                    answer = std::move(got);
                } catch (const APIError& error) {
                    // Other errors get no second try in this round, but they do not end the
                    // following; the next round asks again.
                    if (error.kind() != APIError::Kind::network && error.kind() != APIError::Kind::timeout) break;
                } catch (...) {
                    break;
                }
            }
            if (!self) co_return;
            // A missing answer or another state is no end in itself; then only the used-up count
            // stops the following.
            const bool ended = (answer && (answer->state == QStringLiteral("signed_in") || answer->state == QStringLiteral("failed"))) ||
                               self->left_ <= 0;
            if (self->control_) self->control_->landFollow(answer, ended);
            // Nothing else deletes this object before the application goes, so it removes itself
            // once the job has ended.
            if (ended) self->deleteLater();
            else self->timer_.start();
        }(this, api_, path_);
    }

    API api_;
    QString path_;
    int left_;
    QPointer<SignInAgainButton> control_;
    QTimer timer_;
};

SignInAgainButton::SignInJob SignInAgainButton::SignInJob::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Without a "job" record there is no job id, and signIn() then treats the answer as final
    // instead of following it.
    const std::optional<JobHandle> job = r.optRecord<JobHandle>(QStringLiteral("job"));
    return {r.optString(QStringLiteral("state")), r.optString(QStringLiteral("url")),   r.optString(QStringLiteral("code")),
            r.optString(QStringLiteral("words")), r.optString(QStringLiteral("poll")),
            job ? std::optional<QString>(job->id) : std::nullopt};
}

SignInAgainButton::SignInAgainButton(API api, QString machine, QString provider, QWidget* parent, int followMs, int attempts)
    : QWidget(parent), api_(std::move(api)), machine_(std::move(machine)), provider_(std::move(provider)), followMs_(followMs),
      attempts_(attempts), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("signInAgain"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // Must come before rebuild(), which uses every control without testing for null.
    makeControls();
    rebuild();
}

// Translates a tool's id into the engine name the service is sent, such as "codex-cli" into
// "chatgpt". For an unknown id there is none, which disables the button and makes signIn() do
// nothing.
std::optional<QString> SignInAgainButton::engine(const QString& provider) {
    static const QHash<QString, QString> engines{{QStringLiteral("claude-code"), QStringLiteral("claude")},
                                                 {QStringLiteral("codex-cli"), QStringLiteral("chatgpt")},
                                                 {QStringLiteral("grok-cli"), QStringLiteral("supergrok")},
                                                 {QStringLiteral("gemini-cli"), QStringLiteral("gemini")}};
    const auto found = engines.constFind(provider);
    if (found == engines.constEnd()) return std::nullopt;
    return *found;
}

std::optional<QUrl> SignInAgainButton::pageURL(const std::optional<QString>& url) {
    if (!url) return std::nullopt;
    // Strict mode makes a malformed link invalid, where the default mode would try to repair it.
    const QUrl page(*url, QUrl::StrictMode);
    if (!page.isValid() || page.host().isEmpty()) return std::nullopt;
    if (page.scheme() == QLatin1String("https")) return page;
    // The link comes from a job on another computer: plain http only for a page on this one.
    const QHostAddress host(page.host());
    if (page.scheme() == QLatin1String("http") && (page.host() == QLatin1String("localhost") || host.isLoopback())) return page;
    return std::nullopt;
}

void SignInAgainButton::signIn() {
    const std::optional<QString> engineId = engine(provider_);
    // loading_ stays set from the start until the following ends, so a second call in between does
    // not start another job.
    if (!engineId || loading_) return;
    loading_ = true;
    rebuild();
    // Everything the request needs is passed by value, so it can finish without the control.
    [](QPointer<SignInAgainButton> self, API api, QString machine, QString engineId, int followMs, int attempts) -> QCoro::Task<> {
        std::optional<SignInJob> answer;
        std::optional<QString> failure;
        const QJsonObject body{{QStringLiteral("machine"), machine}, {QStringLiteral("engine"), engineId}};
        try {
            SignInJob got = co_await api.request<SignInJob>(QStringLiteral("POST"), signInPath, body, 20);
            answer = std::move(got);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        // A job is followed whether or not the control is still there to show it.
        if (answer && answer->jobId && attempts > 0)
            new SignInFollow(api, signInPath + QStringLiteral("?job=") + API::encodeQueryValue(*answer->jobId), followMs, attempts, self);
        // The steps from here on touch the control, while the follower above was started without
        // needing it.
        if (!self) co_return;
        if (answer) {
            self->view_ = answer;
            self->problem_.reset();
        } else {
            // A failed start leaves view_ as it was, so the last answer stays visible beside the
            // problem.
            self->problem_ = failure;
        }
        // When a job is being followed, loading_ stays true here and landFollow() clears it on the
        // last round. In the other cases no further answer will come, so it is cleared now.
        if (!answer || !answer->jobId || attempts <= 0) self->loading_ = false;
        self->rebuild();
        // Sent after the state and the controls are set, so a listener reads the new values.
        Q_EMIT self->stateChanged();
    }(QPointer<SignInAgainButton>(this), api_, machine_, *engineId, followMs_, attempts_);
}

void SignInAgainButton::setHaptics(Haptics* haptics) { haptics_ = haptics; }

// A round without an answer keeps the last one on show. If it was also the final round, the button
// stops being busy and can be used again.
void SignInAgainButton::landFollow(const std::optional<SignInJob>& answer, bool ended) {
    if (answer) view_ = answer;
    if (ended) loading_ = false;
    rebuild();
    Q_EMIT stateChanged();
}

void SignInAgainButton::makeControls() {
    open_ = new QLInkCapsuleButton(QStringLiteral("Open the sign-in page"), this);
    open_->setObjectName(QStringLiteral("signIn.open"));
    connect(open_, &QAbstractButton::clicked, this, [this] {
        // The page is worked out at the click, so the button opens the link of the latest answer.
        if (const std::optional<QUrl> page = shownPage()) openExternalLink(*page);
    });
    layout_->addWidget(open_, 0, Qt::AlignLeft);
    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("signIn.code"));
    // The code comes from the service. QLabel's default would guess the format and might read it
    // as rich text.
    code_->setTextFormat(Qt::PlainText);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font = QLFont::sizedLike(font, QLFont::callout());
    code_->setFont(font);
    layout_->addWidget(code_);
    again_ = new QLInkCapsuleButton(QStringLiteral("Sign in again"), this);
    again_->setObjectName(QStringLiteral("signIn.again"));
    connect(again_, &QAbstractButton::clicked, this, &SignInAgainButton::signIn);
    layout_->addWidget(again_, 0, Qt::AlignLeft);
    words_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    words_->setObjectName(QStringLiteral("signIn.words"));
    layout_->addWidget(words_);
    problemText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    problemText_->setObjectName(QStringLiteral("signIn.problem"));
    layout_->addWidget(problemText_);
}

std::optional<QUrl> SignInAgainButton::shownPage() const {
    // The link counts only in this state; one that is still in a later answer, such as a failed
    // one, is not offered.
    return view_ && view_->state == QStringLiteral("waiting_for_you") ? pageURL(view_->url) : std::nullopt;
}

void SignInAgainButton::rebuild() {
    // The controls are made once; each answer of the job sets what shows, so the button with the
    // keyboard keeps it while the job is followed.
    const std::optional<QUrl> page = shownPage();
    const bool signedIn = view_ && view_->state == QStringLiteral("signed_in");
    // Compares with what was last shown, so repeated rebuilds in the same state do not play the
    // feedback again.
    if (signedIn != shownSignedIn_) {
        shownSignedIn_ = signedIn;
        if (haptics_) haptics_->success();
    }
    // With "waiting_for_you", a usable link and the code "AB-12", the page button and "Code:
    // AB-12" show and "Sign in again" is hidden. Once the state is "signed_in", all three are
    // hidden and only the job's words can remain.
    open_->setVisible(page.has_value());
    code_->setVisible(page && view_->code);
    code_->setText(page && view_->code ? QStringLiteral("Code: ") + *view_->code : QString());
    again_->setVisible(!page && !(view_ && view_->state == QStringLiteral("signed_in")));
    // Off while a start or its following runs, and for a tool without an engine name, where a
    // click could do nothing.
    again_->setEnabled(!loading_ && engine(provider_).has_value());
    // The spinner leads the words while a start or its following runs.
    static_cast<QLCapsuleButton*>(again_)->setBusy(loading_);
    words_->setVisible(view_ && view_->words);
    words_->setText(view_ && view_->words ? *view_->words : QString());
    words_->setTone(view_ && view_->state == QStringLiteral("failed") ? QLText::Tone::red : QLText::Tone::secondary);
    problemText_->setVisible(problem_.has_value());
    problemText_->setText(problem_.value_or(QString()));
}

#include "moc_SignInAgainButton.cpp"
