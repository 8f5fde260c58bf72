#pragma once

#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/ScreenRegistry.h"

#include <QDialog>
#include <QList>
#include <QString>

class AppModel;
class KeyedRows;
class QLineEdit;

// The keyboard-first sheet over the main window (Ctrl+K): a field and twelve fixed entries (a new
// chat, the chat search, the ten places). Typing narrows the list by title, the arrows move the
// highlight, Return runs it, Escape closes the sheet. The palette does not close itself after running
// an entry: the main view's actions do.
class CommandPalette final : public QDialog {
    Q_OBJECT
public:
    struct Item {
        QString id;
        QString title;     // the only text the query is matched against
        QString symbol;
        QString hint;      // the shortcut, or empty
        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr int paletteWidth = 520;
    static constexpr int listHeight = 320;
    static inline const QString placeholder = QStringLiteral("Go to, or type a command");

    CommandPalette(AppModel& model, PaletteActions actions, QWidget* parent = nullptr);

    // Main views make the palette through the registry from now on.
    static void install(ScreenRegistry& registry);

    // The full list, in its fixed order.
    [[nodiscard]] static QList<Item> allItems(const AppModel& model);
    // The entries whose title holds the query (ends trimmed of spaces and tabs, case ignored); the
    // whole list for a blank query.
    [[nodiscard]] static QList<Item> filtered(const AppModel& model, const QString& query);

    [[nodiscard]] QList<Item> items() const { return filtered(model_, query()); }
    [[nodiscard]] QString query() const;
    [[nodiscard]] int picked() const { return picked_; }
    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

    // Runs the entry with this id from the visible list (the click on a row).
    void run(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void refreshRows();
    void setPicked(int picked);
    void showPicked();
    void runPicked();
    void runItem(const Item& item);

    AppModel& model_;
    PaletteActions actions_;
    int picked_ = 0;
    QLineEdit* field_ = nullptr;
    KeyedRows* rows_ = nullptr;
};
