#pragma once

#include "Quorlith/Runner/EngineSearch.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The search for the AI command-line tools that the This Mac screens share. Both sections of the
// page ask for the list each time they are shown; a search already under way is joined, and a list
// found a moment ago is handed out again, so one page (or the page opened right after the connect
// sheet) starts one search instead of two. "Check again" asks for a fresh one, which still joins a
// search under way. Lives as long as the process.
class EngineScan final : public QObject {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<Engine>>()>;

    // `search`: the search itself (findEngines in the application).
    explicit EngineScan(Search search = [] { return findEngines(); }, QObject* parent = nullptr);
    ~EngineScan() override;

    // The tools found: the last list when it is younger than `reuseMs` and `fresh` is false, else the
    // answer of a search (joined when one is under way). Never throws.
    QCoro::Task<QList<Engine>> engines(bool fresh = false);
    // Whether a search is under way.
    [[nodiscard]] bool searching() const { return flight_ != nullptr; }

    // How long a finished search answers later asks.
    static constexpr qint64 reuseMs = 5000;

Q_SIGNALS:
    // A search ended with this list.
    void found(const QList<Engine>& engines);

private:
    struct Flight;

    Search search_;
    std::shared_ptr<Flight> flight_;
    QList<Engine> last_;
    QElapsedTimer lastAt_;
};
