#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class ChatClock;
class Shimmer;

// The one-word sign of life while a job works and nothing more precise is known: a playful verb and
// three dots, the next one every 4 seconds with a cross-fade, a light band sweeping across it (a slow
// pulse of its opacity under reduced motion). A word from the service is shown instead
// and never changes. It takes the caller's font and colour, and only counts while shown.
class ThinkingVerb final : public QWidget {
    Q_OBJECT
public:
    static constexpr int changeMs = 4000;
    static const QStringList words;

    // `start` is the first word's index (0 to 9); `clock` times the changes.
    ThinkingVerb(ChatClock& clock, std::optional<QString> server, int start, QWidget* parent = nullptr);
    ~ThinkingVerb() override;

    void setServer(std::optional<QString> server);
    // The text shown now ("Simmering...").
    [[nodiscard]] QString text() const;
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void schedule();
    void advance();

    ChatClock& clock_;
    std::optional<QString> server_;
    int index_;
    QString previous_;
    qreal fade_ = 1;  // the new word's opacity while it comes in; the old one's is 1 - fade
    bool cycling_ = false;
    QPointer<QObject> wait_;
    Shimmer* shimmer_;
};
