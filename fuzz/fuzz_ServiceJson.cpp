/*
 * Sends one input down two paths: the raw bytes go to the error-body and token readers, and the
 * value parsed from them goes to the record readers. Input that is not JSON stops after the first
 * path. Record readers run through take, which turns a refusal into an empty optional, so one
 * reader's refusal does not keep the next from running. Results are mostly dropped, since the
 * point is that reading ends normally; a broken rule is reported through fail.
 */
#include "Quorlith/Bots/rows/VoicesView.h"
#include "Quorlith/ChatScreen/ClaudeSessionRow.h"
#include "Quorlith/Computers/SignInAgainButton.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/SignInClient.h"
#include "Quorlith/Stores/Computers/DeskTicket.h"
#include "Quorlith/Stores/Computers/HomeBaseStatus.h"
#include "Quorlith/Stores/Computers/LiveScreenRecords.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"
#include "Quorlith/Views/UserAvatar.h"
#include "Quorlith/Wire/EngineSelection.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "fuzz/FuzzSupport.h"

#include <QHostAddress>

// The service's answers read outside the wire layer: the computers' pages, notes, the people list,
// voices, the sign-in service's token answer and the saved sign-in, the connect answer and the error
// bodies every request reads. Each reader takes the same input; it may refuse it (DecodingError), and
// nothing else may escape. The oracles: a record written and read back is the same record; a viewer
// page address never carries the token in clear text; a server's sentence is a short sentence;
// tokens read are never empty.
namespace {

using FuzzSupport::broken;

void fail(const char* what) { broken("service json", what); }

// Catches DecodingError alone. Another exception type passes through and ends the run, which is
// how an unexpected throw becomes visible.
template <class T>
std::optional<T> take(const QJsonValue& value) {
    try {
        return T::fromJson(value);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Compares record with record, not JSON with JSON, because a reader may ignore unknown keys that
// toJson then leaves out. T needs fromJson, toJson and ==.
template <class T>
void roundTrip(const QJsonValue& value, const char* what) {
    const std::optional<T> record = take<T>(value);
    if (!record) return;
    const std::optional<T> again = take<T>(record->toJson());
    // A record whose own output is refused counts as a failure, just like one that comes back
    // different.
    if (!again || !(*again == *record)) fail(what);
}

void computers(const QJsonValue& value) {
    // The derived texts are computed too, so that odd but accepted field values also reach the
    // code that formats them.
    if (const std::optional<HomeBaseStatus> status = take<HomeBaseStatus>(value)) {
        (void)status->title();
        (void)status->signInFine();
        if (status->health && status->health->claudeLogin) (void)HomeBaseStatus::claudeLoginText(*status->health->claudeLogin);
        if (status->runs)
            for (const HomeBaseStatus::Run& run : *status->runs) (void)run.shownTitle();
    }
    (void)take<ComputerScreens>(value);
    roundTrip<ComputerScreenRow>(value, "a screen row does not survive being written and read");
    if (const std::optional<DeskTicket> ticket = take<DeskTicket>(value)) {
        // One endpoint of each permitted kind: https on a named host, and plain http on a loopback
        // address.
        for (const QUrl& endpoint : {QUrl(QStringLiteral("https://desk.example/session")), QUrl(QStringLiteral("http://127.0.0.1:8080/s"))}) {
            const std::optional<QUrl> page = ticket->pageURL(endpoint);
            if (!page) continue;
            const bool https = page->scheme() == QLatin1String("https");
            const bool loopback = page->scheme() == QLatin1String("http") && page->host() == endpoint.host() &&
                                  QHostAddress(page->host()).isLoopback();
            if (!https && !loopback) fail("a viewer page would carry the token in clear text");
        }
    }
    (void)take<SignInAgainButton::SignInJob>(value);
    (void)take<SessionsMachines>(value);
    (void)take<MachineTokens>(value);
    (void)take<MachineCreated>(value);
    (void)take<ClaudeSessionList>(value);
    (void)take<ClaudeSessionRenamed>(value);
}

void others(const QJsonValue& value) {
    (void)take<VoicesView>(value);
    (void)take<NotesCard>(value);
    (void)take<NotesPage>(value);
    (void)take<BrainNote>(value);
    (void)take<ImportAnswer>(value);
    (void)take<OfficeProfiles>(value);
    (void)take<QuickStartEnvelope>(value);
    roundTrip<EngineSelection>(value, "an engine pick does not survive being written and read");
    roundTrip<WorkOSTokens>(value, "a saved sign-in does not survive being written and read");
}

void errorBodies(const QByteArray& body) {
    for (const int status : {400, 403, 404, 409, 429, 500, 503}) {
        if (const std::optional<QString> message = ServerMessages::serverMessage(body, status)) {
            // 503 is the one 5xx status whose body may yield a sentence; 500 must give none.
            if (status >= 500 && status != 503) fail("a proxy's 5xx body was read as the server's sentence");
            // size() counts UTF-16 units, so the bound is 2400 units.
            if (message->size() > 300 * 8) fail("a server's sentence is longer than its limit");
        }
        (void)ServerMessages::isNotOnServer(body, "application/json", status, true);
        (void)ServerMessages::isNotOnServer(body, "text/html; charset=utf-8", status, true);
    }
    if (const std::optional<WorkOSTokens> tokens = SignIn::tokensFromAnswer(body))
        if (tokens->accessToken.isEmpty() || tokens->refreshToken.isEmpty()) fail("an answer without a session gave tokens");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    // Runs before parsing because these readers take raw bytes; after it, the early return would
    // skip them for malformed JSON.
    errorBodies(bytes);
    QJsonValue value;
    try {
        value = Json::parse(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    computers(value);
    others(value);
    return 0;
}
