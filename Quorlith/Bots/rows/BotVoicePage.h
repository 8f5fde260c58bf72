#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Bots/rows/VoiceSamplePlayer.h"
#include "Quorlith/Bots/rows/VoicesView.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotPageRecords.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class BotChoiceRow;
class BotPageStore;
class BotRowPageFrame;
class KeyedRows;
class QLInkCapsuleButton;
class QLText;
class QSlider;
class UiKit;
class VoiceRing;
class VoiceSampleAudio;

// "How I sound": the bot's face in a grey orb that moves while a sample plays, the line a sample says
// and a play button; the voices the service offers ("Text only" first), and, while the bot has a
// voice, how fast it talks and how it writes. Every pick is saved at once as one change; one voice or
// style save at a time (clicks meanwhile are ignored); a saved voice plays two seconds of itself. The
// speed goes out once each time the slider is let go, by mouse or by keyboard. Space anywhere on the
// page plays or stops the sample and never reaches the focused control.
class BotVoicePage final : public QWidget {
    Q_OBJECT
public:
    struct WritingStyle {
        QString id;
        QString title;
        QString line;
    };
    static const std::array<WritingStyle, 3> writingStyles;

    // `kit` may be null: the orb is then drawn without the face.
    BotVoicePage(BotPageStore& store, API api, std::unique_ptr<VoiceSampleAudio> audio, UiKit* kit, QString botName,
                 BotLook look, QString lookKey, QWidget* parent = nullptr);
    ~BotVoicePage() override;

    void load();
    void playSample();
    void pickVoice(const std::optional<QString>& id);
    void pickStyle(const WritingStyle& style, const QString& current);
    void saveSpeed();

    [[nodiscard]] std::optional<QString> currentVoiceID() const;
    [[nodiscard]] QString sampleLine() const;
    [[nodiscard]] const std::optional<VoicesView>& voices() const { return voices_; }
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }
    [[nodiscard]] int picks() const { return picks_; }
    // The slider's value: its step count over 20 (so 23 steps send 1.15, not 1.1500000000000001).
    [[nodiscard]] double speed() const;
    [[nodiscard]] VoiceSamplePlayer& player() { return *player_; }
    [[nodiscard]] VoiceRing* orb() const { return orb_; }
    [[nodiscard]] KeyedRows* voiceRows() const { return voiceRows_; }

    static inline const QString couldNotLoad = QStringLiteral("I could not load the voices.");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] std::optional<QString> savedVoice() const;
    [[nodiscard]] QString currentStyle() const;
    void rebuild();
    void updateHeader();
    void buildVoiceList(QWidget* box);
    void buildSpeed(QWidget* box);
    void buildStyles(QWidget* box);
    void showVoices();
    void showStyles();
    void save(QList<BotChange> changes, std::optional<QString> busy, std::optional<QString> thenPlay);

    BotPageStore& store_;
    API api_;
    std::unique_ptr<VoiceSampleAudio> audio_;
    std::unique_ptr<VoiceSamplePlayer> player_;
    UiKit* kit_;
    QString botName_;
    BotRowPageFrame* frame_;
    VoiceRing* orb_;
    QLText* line_;
    QLInkCapsuleButton* play_;
    QLText* sampleProblem_;
    QWidget* voiceBox_;
    QWidget* speedBox_;
    QWidget* styleBox_;
    KeyedRows* voiceRows_ = nullptr;
    QWidget* voiceFailure_ = nullptr;
    std::array<BotChoiceRow*, 3> styleRows_{};
    QSlider* slider_;
    std::optional<VoicesView> voices_;
    bool failed_ = false;
    std::optional<QString> problem_;
    std::optional<QString> busy_;
    int picks_ = 0;
    int speedSteps_ = 20;
    int loads_ = 0;
};
