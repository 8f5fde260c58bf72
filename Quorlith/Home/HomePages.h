#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Stores/Work/HomeRules.h"
#include "Quorlith/Wire/HomeStartRecords.h"

#include <QJsonValue>
#include <QWidget>
#include <functional>
#include <optional>

class KeyedRows;
class MarkdownMemo;
class MarkdownView;
class Preferences;
class QLSpinner;
class QLText;
class QLTipRow;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

// The screens Home opens: the page reader, the money detail, the working-now list, and the library of
// pages the Inbox shows. Each reads its own data each time it comes on screen; the lists read again
// on F5 or their Refresh button (the desktop's pull to refresh). A read that ends after the screen
// is gone writes nothing, and so does one whose answer lands after that of a read asked later.

// A page the bots made, as formatted text. Reads it as loose JSON and takes the text from the first of
// four places that holds one. The text wins over a later failure: a read page stays on screen.
class HomePageView final : public QWidget {
    Q_OBJECT
public:
    HomePageView(API api, MarkdownMemo& memo, QString id, QString title, QWidget* parent = nullptr);

    [[nodiscard]] const QString& id() const { return id_; }
    [[nodiscard]] const std::optional<QJsonValue>& data() const { return data_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // What shows: the page's text, else the error, else nothing (the spinner).
    [[nodiscard]] std::optional<QString> pageText() const;
    [[nodiscard]] MarkdownView* textView() const { return text_; }
    [[nodiscard]] QLText* errorText() const { return errorText_; }
    // The request path of a page id (one encoded segment).
    [[nodiscard]] static QString path(const QString& id);
    void load();

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    API api_;
    QString id_;
    std::optional<QJsonValue> data_;
    std::optional<QString> error_;
    ReadOrder reads_;
    MarkdownView* text_;
    QLText* errorText_;
    QLSpinner* spinner_;
};

// A page that reads what it shows each time it is opened, and again on F5.
class ReadingPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void load() = 0;

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    ReadOrder reads_;
};

// The screen behind the money figures: the headline from the brief's money line, then the
// receivables' detail for the kind (invoices for "Collected", subscriptions for "MRR").
class MoneyDetailView final : public ReadingPage {
    Q_OBJECT
public:
    MoneyDetailView(API api, HomeRules::MoneyKind kind, std::optional<StripeMoneyLine> stripe, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<ReceivablesRead>& receivables() const { return rec_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] QWidget* content() const { return content_; }
    void load() override;

    static inline const QString failureText = QStringLiteral("Could not read invoices. Press F5 to try again.");

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    API api_;
    HomeRules::MoneyKind kind_;
    std::optional<StripeMoneyLine> stripe_;
    std::optional<ReceivablesRead> rec_;
    bool failed_ = false;
    QWidget* content_;
    QVBoxLayout* column_;
    // Made once; the figures and invoices are set from the last read.
    QWidget* headline_ = nullptr;
    QLText* amount_ = nullptr;
    QLText* caption_ = nullptr;
    QLText* stripeLine_ = nullptr;
    QWidget* invoices_ = nullptr;
    QWidget* open_ = nullptr;
    KeyedRows* openRows_ = nullptr;
    QWidget* subscriptions_ = nullptr;
    QLText* failure_ = nullptr;
};

// What the running-now section of the automations lists, in its least form: the jobs that need the
// owner and the ones running, or its own empty state.
class RunningNowSection final : public QWidget {
    Q_OBJECT
public:
    explicit RunningNowSection(const OpsTasksView& ops, QWidget* parent = nullptr);
    // A newer list: each task keeps its row.
    void setOps(const OpsTasksView& ops);
    static inline const QString emptyText = QStringLiteral("Nothing is running right now.");

private:
    KeyedRows* rows_;
    QLText* empty_;
};

// "Working now": the bots' jobs as the running-now section shows them.
class WorkingNowView final : public ReadingPage {
    Q_OBJECT
public:
    // Draws a loaded task list: the automations' running-now section, given by the shell (`make` makes
    // it once, `update` hands it each later answer). Without one, the least section above stands in.
    struct Section {
        std::function<QWidget*(const OpsTasksView& ops, QWidget* parent)> make;
        std::function<void(QWidget* section, const OpsTasksView& ops)> update;
    };
    explicit WorkingNowView(API api, Section section = {}, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<OpsTasksView>& ops() const { return ops_; }
    [[nodiscard]] bool isLoaded() const { return loaded_; }
    [[nodiscard]] QLSpinner* spinner() const { return spinner_; }
    [[nodiscard]] QWidget* content() const { return content_; }
    void load() override;

    static inline const QString failureText = QStringLiteral("Could not read what is running. Press F5 to try again.");

private:
    void render();
    API api_;
    Section makeSection_;
    std::optional<OpsTasksView> ops_;
    bool loaded_ = false;
    QLSpinner* spinner_;
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* section_ = nullptr;
    QLText* failure_ = nullptr;
};

// The Library: the pages the bots made, in the service's order, narrowed to one kind by a menu (which
// sends no request). A row opens the page reader through `openPage`.
class LibraryView final : public ReadingPage {
    Q_OBJECT
public:
    LibraryView(API api, Preferences& preferences, std::function<void(const QLPageCard&)> openPage, QWidget* parent = nullptr);

    [[nodiscard]] const QList<QLPageCard>& pages() const { return pages_; }
    [[nodiscard]] bool isLoaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QString& kind() const { return kind_; }
    void setKind(const QString& kind);
    void setOpenPage(std::function<void(const QLPageCard&)> open) { openPage_ = std::move(open); }
    [[nodiscard]] QComboBox* kindMenu() const { return kindMenu_; }
    [[nodiscard]] QWidget* rows() const { return rows_; }
    // The pages' rows, one per page, kept while the page shows.
    [[nodiscard]] KeyedRows* list() const { return list_; }
    void load() override;

    // The kinds of the menu: value and label, in order.
    static const QList<std::pair<QString, QString>>& kinds();
    // "by, relative time".
    [[nodiscard]] static QString byline(const QLPageCard& card);

private:
    void render();
    API api_;
    std::function<void(const QLPageCard&)> openPage_;
    QList<QLPageCard> pages_;
    bool loaded_ = false;
    std::optional<QString> error_;
    QString kind_ = QStringLiteral("all");
    QComboBox* kindMenu_;
    QWidget* rows_;
    QWidget* empty_;
    KeyedRows* list_;
    QLText* errorText_;
};

// The Library as a page of another stack (the Inbox's): the list with its own stack over it, so the page
// reader it opens stands on top while the outer stack's bar shows the way back.
[[nodiscard]] QWidget* makeLibraryPage(API api, Preferences& preferences, MarkdownMemo& memo, QWidget* parent = nullptr);
