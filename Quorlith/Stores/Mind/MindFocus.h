#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The account's shared focus of Mind. Another screen (a bot's page, a note page) asks the Mind page
// to show one node of the graph by setting `slug`; the Mind page takes it over with `take()` and
// clears it. Screens that changed notes call `bump()`, and the Mind page reads its summary and graph
// again on the new `revision`.
//
// Lives in the account session (one per account and business); nothing of it is stored. Setting a
// value it already holds notifies nobody.
class MindFocus final : public QObject {
    Q_OBJECT
public:
    explicit MindFocus(QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& slug() const { return slug_; }
    [[nodiscard]] int revision() const { return revision_; }

    // An absent or empty slug clears the request.
    void setSlug(std::optional<QString> slug);
    // The asked slug, cleared at once (none when nothing was asked).
    [[nodiscard]] std::optional<QString> take();
    // Notes changed somewhere: the revision grows by one.
    void bump();

Q_SIGNALS:
    void changed();
    void slugChanged();
    void revisionChanged();

private:
    std::optional<QString> slug_;
    int revision_ = 0;
};
