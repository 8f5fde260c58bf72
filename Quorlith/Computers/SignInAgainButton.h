#pragma once

#include "Quorlith/Service/API.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class Haptics;
class QAbstractButton;
class QLabel;
class QLText;
class QVBoxLayout;
class SignInFollow;

// Signs an AI command-line tool in again on one computer of the workspace: starts a sign-in job there,
// shows the sign-in page's link and code the job reports, and follows the job (every 3 seconds, at
// most 120 times) until it is signed in or failed, also after the control is gone (its answers then
// reach no screen). The page link opens only when it is https (http
// only on this computer's loopback).
//
//   [Open the sign-in page]  Code: ABCD-1234   |   [⟳ Sign in again]
//   the job's words (red when it failed)
//   the start's problem
class SignInAgainButton final : public QWidget {
    Q_OBJECT
public:
    struct SignInJob {
        std::optional<QString> state;  // "waiting_for_you", "signed_in", "failed", else working
        std::optional<QString> url;
        std::optional<QString> code;
        std::optional<QString> words;
        std::optional<QString> poll;
        std::optional<QString> jobId;

        static SignInJob fromJson(const QJsonValue& json);
    };

    SignInAgainButton(API api, QString machine, QString provider, QWidget* parent = nullptr, int followMs = 3000,
                      int attempts = 120);

    // The engine the service signs in for a tool id; nothing for a tool it cannot sign in.
    [[nodiscard]] static std::optional<QString> engine(const QString& provider);
    // A sign-in page that may be handed to the browser.
    [[nodiscard]] static std::optional<QUrl> pageURL(const std::optional<QString>& url);

    [[nodiscard]] const std::optional<SignInJob>& view() const { return view_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }

    void signIn();
    // Where the success feedback plays as a followed job comes to be signed in (and as it leaves that).
    void setHaptics(Haptics* haptics);

Q_SIGNALS:
    void stateChanged();

private:
    friend class SignInFollow;
    // A follow-up's answer (none when it failed); `ended` when following is over.
    void landFollow(const std::optional<SignInJob>& answer, bool ended);
    void makeControls();
    void rebuild();
    [[nodiscard]] std::optional<QUrl> shownPage() const;

    API api_;
    QString machine_;
    QString provider_;
    int followMs_;
    int attempts_;
    QVBoxLayout* layout_;
    QAbstractButton* open_ = nullptr;
    QLabel* code_ = nullptr;
    QAbstractButton* again_ = nullptr;
    QLText* words_ = nullptr;
    QLText* problemText_ = nullptr;
    std::optional<SignInJob> view_;
    bool loading_ = false;
    std::optional<QString> problem_;
    QPointer<Haptics> haptics_;
    bool shownSignedIn_ = false;
};
