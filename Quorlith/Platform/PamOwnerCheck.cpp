#include "Quorlith/Platform/PamOwnerCheck.h"

#include "Quorlith/Platform/OnPool.h"

#include <QApplication>
#include <QDialog>
#include <QFuture>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <security/pam_appl.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcOwnerCheck, "com.kovsolutions.quorlith.ownercheck")

namespace {

// Our own PAM service name: without /etc/pam.d/quorlith, PAM uses the system's "other" stack (on
// Debian the common auth stack, where pam_unix checks the caller's own password via unix_chkpwd).
constexpr const char* pamService = "quorlith";
constexpr int attempts = 3;

QByteArray currentUser() {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return QByteArray(entry->pw_name);
    return {};
}

// Answers PAM's password prompt with the typed password; other prompts get no answer.
int conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    const auto* password = static_cast<const QByteArray*>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            replies[i].resp = strndup(password->constData(), size_t(password->size()));
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j) std::free(replies[j].resp);
                std::free(replies);
                return PAM_BUF_ERR;
            }
        } else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            for (int j = 0; j < i; ++j) std::free(replies[j].resp);
            std::free(replies);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

bool hasScreen() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool pamUsable() {
    const QByteArray user = currentUser();
    if (user.isEmpty()) return false;
    pam_handle_t* handle = nullptr;
    QByteArray none;
    const pam_conv conv{&conversation, &none};
    const int started = pam_start(pamService, user.constData(), &conv, &handle);
    if (handle) pam_end(handle, started);
    return started == PAM_SUCCESS;
}

QFuture<bool> checkInBackground(QString password) {
    // On the global pool, which the application object waits for as it ends: a check under way is
    // never left running while the process exits.
    return onPool([password = std::move(password)] { return PamOwnerCheck::checkPassword(password); });
}

}

PamOwnerCheck::PamOwnerCheck(OwnerPromptMaker prompt) : prompt_(std::move(prompt)) {}

bool PamOwnerCheck::available() const { return prompt_ && hasScreen() && pamUsable(); }

bool PamOwnerCheck::checkPassword(const QString& password) {
    const QByteArray user = currentUser();
    if (user.isEmpty() || password.isEmpty()) return false;
    QByteArray secret = password.toUtf8();
    pam_handle_t* handle = nullptr;
    const pam_conv conv{&conversation, &secret};
    int status = pam_start(pamService, user.constData(), &conv, &handle);
    if (status == PAM_SUCCESS) status = pam_authenticate(handle, PAM_SILENT);
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT);
    if (handle) pam_end(handle, status);
    secret.fill('\0');
    return status == PAM_SUCCESS;
}

QCoro::Task<OwnerCheck::Result> PamOwnerCheck::confirm(QString reason) {
    // Nothing of this object is touched after the first suspension: the dialog and the check are
    // the coroutine's own, so the check may go away while the owner is typing.
    if (!available()) co_return Result::unavailable;

    const OwnerPrompt prompt = prompt_(reason);
    QPointer<QDialog> dialog = prompt.dialog;
    QPointer<QLineEdit> field = prompt.password;
    if (!dialog || !field) {
        if (dialog) dialog->deleteLater();
        co_return Result::unavailable;
    }
    Result result = Result::failed;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        prompt.show();
        const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || !field) co_return Result::cancelled;
        if (answer != QDialog::Accepted) {
            result = Result::cancelled;
            break;
        }
        QString password = field->text();
        field->clear();
        const bool ok = co_await checkInBackground(std::move(password));
        if (!dialog) co_return ok ? Result::confirmed : Result::failed;
        if (ok) {
            result = Result::confirmed;
            break;
        }
        if (prompt.showProblem) prompt.showProblem(QStringLiteral("That password is not right."));
    }
    if (result == Result::failed) qCInfo(lcOwnerCheck) << "owner check failed after" << attempts << "tries";
    dialog->deleteLater();
    co_return result;
}
