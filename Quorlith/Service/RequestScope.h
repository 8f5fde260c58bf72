#pragma once

#include <QList>
#include <QObject>

class QNetworkReply;

// The requests one owner started (an account session's API sends all of its requests in its scope).
// Closing the scope aborts every reply still on its way and refuses every later request, so an answer
// meant for the owner can never land after it closed: the awaiting routine wakes with a failure, finds
// the scope closed and stops.
class RequestScope final : public QObject {
    Q_OBJECT
public:
    explicit RequestScope(QObject* parent = nullptr);
    ~RequestScope() override;

    // The reply is aborted when the scope closes (at once when it is closed already).
    void track(QNetworkReply* reply);
    // Aborts what is in flight; from now on `closed` is true. Idempotent.
    void close();
    [[nodiscard]] bool closed() const { return closed_; }
    [[nodiscard]] int inFlight() const { return int(replies_.size()); }

private:
    QList<QNetworkReply*> replies_;
    bool closed_ = false;
};
