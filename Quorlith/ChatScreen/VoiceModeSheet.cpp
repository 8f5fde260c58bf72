#include "Quorlith/ChatScreen/VoiceModeSheet.h"

#include "Quorlith/Voice/Dictation.h"

VoiceModeSheet::VoiceModeSheet(UiKit& kit, AppModel& model, std::unique_ptr<Dictation> dictation,
                               std::function<void(QString)> send, QWidget* parent)
    : QDialog(parent), kit_(kit), model_(model), dictation_(std::move(dictation)), send_(std::move(send)) {}
VoiceModeSheet::~VoiceModeSheet() = default;
bool VoiceModeSheet::hasWords() const { return !words_.trimmed().isEmpty(); }
QString VoiceModeSheet::shownWords() const { return words_; }
QString VoiceModeSheet::mainLabel() const { return QStringLiteral("Talk"); }
void VoiceModeSheet::pressClose() {}
void VoiceModeSheet::pressMain() {}
void VoiceModeSheet::pressKeepTalking() {}
void VoiceModeSheet::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
void VoiceModeSheet::listen() {}
void VoiceModeSheet::sync() {}
