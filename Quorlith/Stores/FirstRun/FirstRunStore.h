#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Stores/FirstRun/FirstRunService.h"
#include "Quorlith/Stores/FirstRun/PendingSetup.h"
#include "Quorlith/Wire/FirstRunRecords.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ChatClock;
class Preferences;

// The first run: from an empty workspace to a first bot. It holds what every first-run screen shows
// (the bot's name and face, what the user shows of the business, the read with its stages and rows)
// and decides the first run's lifecycle: when it opens and closes, what survives a relaunch (the
// draft file), what waits for sign-up (the pending setup), and the flags that tell the rest of the
// application the first run is over or left for later. It lives as long as the process: a signed-out
// run has no account. Its signed-in requests go through the current account's request routine.
//
// One cancellation pattern: every read and every homepage read-ahead has a generation; an answer, an
// error or a timer of an older one changes nothing, and its reply is aborted where it is this
// computer's own request. The stage ticker and the row timers run on the injected clock.
class FirstRunStore final : public QObject {
    Q_OBJECT
public:
    enum class Screen { birth, show, work };
    enum class Mode { signedIn, signedOut };
    // Where the read stands; `failure` is set only while failed.
    struct Work {
        enum class State { idle, reading, done, failed };
        State state = State::idle;
        std::optional<FirstRunFailure> failure;
        static Work failed(FirstRunFailure failure) { return {State::failed, std::move(failure)}; }
        friend bool operator==(const Work&, const Work&) = default;
    };

    struct Parts {
        Preferences* standard = nullptr;     // the onboarded flag
        Preferences* preferences = nullptr;  // the later flag, the arrival record, the pending setup
        QString dataFolder;                  // the draft file and the pending setup's copies
        ChatClock* clock = nullptr;          // null: the system clock
        std::unique_ptr<FirstRunService> service;
        std::function<bool()> reduceMotion;  // null: the desktop's setting or "-QLReduceMotion"
        std::function<quint64(quint64)> randomBelow;  // null: the system's random source
    };
    explicit FirstRunStore(Parts parts, QObject* parent = nullptr);
    ~FirstRunStore() override;

    static inline const QString onboardedKey = QStringLiteral("quorlith.onboarded.v1");
    static inline const QString laterKey = QStringLiteral("quorlith.firstrun.later.v1");
    static inline const QString arrivalKey = QStringLiteral("quorlith.firstrun.arrival.v1");
    static const QStringList defaultNames;
    static const QStringList faceShapes;
    static const QStringList faceColors;

    // --- Fields -----------------------------------------------------------------------------------
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] Screen screen() const { return screen_; }
    [[nodiscard]] Mode mode() const { return mode_; }
    [[nodiscard]] const QString& botName() const { return botName_; }
    [[nodiscard]] const QString& botShape() const { return botShape_; }
    [[nodiscard]] const QString& botColor() const { return botColor_; }
    [[nodiscard]] const QString& link() const { return link_; }
    [[nodiscard]] const QString& about() const { return about_; }
    [[nodiscard]] bool useSentence() const { return useSentence_; }
    [[nodiscard]] const QList<BusinessSources::File>& files() const { return files_; }
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    [[nodiscard]] const std::optional<HomepageRead::Result>& head() const { return head_; }
    [[nodiscard]] const Work& work() const { return work_; }
    [[nodiscard]] const QString& businessName() const { return businessName_; }
    [[nodiscard]] const std::optional<QString>& aboutLine() const { return aboutLine_; }
    [[nodiscard]] const QString& stepLine() const { return stepLine_; }
    [[nodiscard]] const QList<FirstRunStage>& stages() const { return stages_; }
    [[nodiscard]] const QList<FirstRunRow>& rows() const { return rows_; }
    [[nodiscard]] const QList<FirstRunRow>& queue() const { return queue_; }
    [[nodiscard]] const std::optional<FirstRunAnswer>& answer() const { return answer_; }
    [[nodiscard]] bool goHomeShown() const { return goHomeShown_; }
    [[nodiscard]] bool slow() const { return slow_; }
    [[nodiscard]] int settled() const { return settled_; }
    [[nodiscard]] int arrivals() const { return arrivals_; }
    [[nodiscard]] bool previewOnly() const { return previewOnly_; }
    [[nodiscard]] bool wantsSignUp() const { return wantsSignUp_; }
    [[nodiscard]] bool botSaved() const { return botSaved_; }
    [[nodiscard]] bool draining() const { return draining_; }
    [[nodiscard]] const QHash<QString, double>& marks() const { return marks_; }
    [[nodiscard]] const QString& dataFolder() const { return dataFolder_; }

    // What the screens write directly (each an observed change; none saves the draft by itself).
    void setActive(bool active);
    void setScreen(Screen screen);
    void setBotName(const QString& name);
    void setBotShape(const QString& shape);
    void setBotColor(const QString& color);
    void setLink(const QString& link);
    void setAbout(const QString& about);
    void setUseSentence(bool useSentence);
    void setNote(std::optional<QString> note);
    void setBusinessName(const QString& name);
    void setWantsSignUp(bool wants);
    void setAiAvailable(std::function<bool()> aiAvailable);

    [[nodiscard]] static QString screenName(Screen screen);
    [[nodiscard]] static std::optional<Screen> screenNamed(const QString& name);

    // --- Lifecycle --------------------------------------------------------------------------------
    // Opens the first run: restores the draft (a read is never resumed: work opens as show) and,
    // signed out, the pending setup; saves; pings the quick-start state.
    void start(Mode mode, std::function<bool()> aiAvailable);
    // Opens it again on the show screen with the read reset.
    void reopen(Mode mode);
    // The first time a timing mark is reached since the start: its seconds, and a "firstrun" log line.
    void mark(const QString& name);
    void applyPending(const PendingSetup& pending);
    // Saves the draft (and, signed out, the pending setup) within 200 ms; the writes of a burst of
    // edits are one. flushDraft writes now; closing and the store's end flush.
    void saveDraft();
    void flushDraft();
    void close(bool later);
    void leaveToHome();
    void keepForSignUp();
    // The account that was signed in is gone: what its first run left on this computer goes with it
    // (the draft file, the pending setup's copies, everything held here; the preferences it kept are
    // cleared with the account's other keys), and a read still out is abandoned.
    void forgetAccount();
    // The root view found the workspace set up: ends the first run while it is still on its first
    // screen.
    void closeIfUnstarted();
    [[nodiscard]] QString guessedBusinessName() const;
    // A business name from a homepage's title: the part before a "|", an en dash or " - ", cut to 60.
    [[nodiscard]] static QString nameFromTitle(const QString& title);

    // The arrival record kept for Home: stored, and read while younger than three days at `now`.
    static void saveArrival(Preferences& preferences, const FirstRunArrival& arrival);
    [[nodiscard]] static std::optional<FirstRunArrival> loadRecentArrival(const Preferences& preferences, const QDateTime& now);

    // --- The bot's name and face ------------------------------------------------------------------
    void shuffleFace();
    void stepShape(int step);
    [[nodiscard]] bool hasBotName() const;
    // The birth screen's continue: the name trimmed and cut to 24, on to show; signed in, the identity
    // is saved at once.
    void confirmName();
    [[nodiscard]] BotLook botLook() const;

    // --- Sources ----------------------------------------------------------------------------------
    [[nodiscard]] bool hasValidLinks() const;
    [[nodiscard]] bool linkNeedsFix() const;
    [[nodiscard]] bool canRead() const;
    [[nodiscard]] QStringList extraLinks() const;
    void removeLink(const QString& link);
    void addFile(const BusinessSources::File& file);
    void removeFile(const QUuid& id);
    // Reads the first link's homepage head 0.8 s after the last change of the link.
    void prefetchHomepage();
    [[nodiscard]] QString readingSubject() const;

    static constexpr int maxFiles = 4;
    static constexpr qint64 maxBytes = 3000000;

    // --- Reading ----------------------------------------------------------------------------------
    // Goes: moves to work and sends one read; a read already running is abandoned.
    void startReading();
    [[nodiscard]] FirstRunAsk makeAsk() const;
    void fail(const FirstRunFailure& failure);
    void finishIfSettled();
    void back();
    void startStages();
    bool advanceStages(double elapsed);
    void setStageDone(int index, const QString& text);
    [[nodiscard]] bool stagesDone() const;

    // --- Rows -------------------------------------------------------------------------------------
    void apply(const FirstRunAnswer& answer);
    void enqueue(const QList<FirstRunRow>& rows);
    void appendRow(const FirstRunRow& row);
    void replaceRow(qsizetype index, const FirstRunRow::Did& did);
    [[nodiscard]] QList<FirstRunRow::Found> foundRows() const;
    [[nodiscard]] QList<FirstRunRow::Did> didRows() const;
    [[nodiscard]] std::optional<FirstRunRow::Needs> needsRow() const;

    static inline const QString slowLine = QStringLiteral("Still writing your first Page. It will be on Home.");

Q_SIGNALS:
    void changed();
    // One result row came into view (the screens animate it and tell the screen reader).
    void rowArrived(const QString& id);

private:
    [[nodiscard]] ChatClock& clock() const;
    [[nodiscard]] bool reduceMotion() const;
    [[nodiscard]] quint64 draw(quint64 below) const;
    void writeDraftNow();
    void setWork(Work work);
    void setBotSaved(bool saved);
    [[nodiscard]] std::optional<PendingSetup> storedPending() const;
    void cancelRead();
    void tick(quint64 stageGeneration);
    void drainStep();
    void didTimer(quint64 readGeneration, const QString& didId);
    void saveIdentityInBackground(QString name, QString color, QString shape);
    static QCoro::Task<> runRead(QPointer<FirstRunStore> self, quint64 generation, FirstRunAsk ask, Mode mode);
    static QCoro::Task<> runIdentity(QPointer<FirstRunStore> self, QString name, QString color, QString shape);
    static QCoro::Task<> runHomepage(QPointer<FirstRunStore> self, quint64 generation, QUrl url);
    static QCoro::Task<> runPing(QPointer<FirstRunStore> self);

    Preferences* standard_;
    Preferences* preferences_;
    QString dataFolder_;
    ChatClock* clock_;
    std::unique_ptr<ChatClock> ownClock_;
    std::unique_ptr<FirstRunService> service_;
    std::function<bool()> reduceMotion_;
    std::function<quint64(quint64)> randomBelow_;
    std::function<bool()> aiAvailable_;

    bool active_ = false;
    Screen screen_ = Screen::birth;
    Mode mode_ = Mode::signedIn;
    QString botName_;
    QString botShape_ = QStringLiteral("squircle");
    QString botColor_ = QStringLiteral("blue");
    QString link_;
    QString about_;
    bool useSentence_ = false;
    QList<BusinessSources::File> files_;
    std::optional<QString> note_;
    std::optional<HomepageRead::Result> head_;
    Work work_;
    QString businessName_;
    std::optional<QString> aboutLine_;
    QString stepLine_;
    QList<FirstRunStage> stages_;
    QList<FirstRunRow> rows_;
    std::optional<FirstRunAnswer> answer_;
    bool goHomeShown_ = false;
    bool slow_ = false;
    int settled_ = 0;
    int arrivals_ = 0;
    bool previewOnly_ = false;
    bool wantsSignUp_ = false;
    bool botSaved_ = false;
    QHash<QString, double> marks_;
    QDateTime t0_;
    QList<FirstRunRow> queue_;
    bool draining_ = false;

    // Generations: the current read (its answer, errors, ceiling and done timers), the stage ticker,
    // and the homepage read-ahead. Cancel tokens: destroying one aborts this computer's own request.
    quint64 readGeneration_ = 0;
    quint64 stageGeneration_ = 0;
    quint64 headGeneration_ = 0;
    QDateTime stageStart_;
    std::unique_ptr<QObject> readCancel_;
    std::unique_ptr<QObject> headCancel_;
    QTimer draftTimer_;
    bool draftDirty_ = false;
};
