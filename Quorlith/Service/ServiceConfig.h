#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The process-wide configuration of the service client, read from the build settings (overridable by
// environment variables of the same names) once, on first use.
namespace ServiceConfig {

// The service's base address: "QLAPIBaseURL" when it is an https address, or plain http on a loopback
// host (the local stand-in); otherwise the build's default.
[[nodiscard]] const QUrl& serviceBaseURL();

// The hosted sign-in service's endpoints, on the base address "QLSignInBaseURL" (same rule).
[[nodiscard]] const QUrl& signInAuthorizeURL();
[[nodiscard]] const QUrl& signInAuthenticateURL();

// The sign-in client id: "QLWorkOSClientID" when it starts with "client_", read at every call.
[[nodiscard]] std::optional<QString> signInClientID();

// The remote desktop service's session endpoint: "QLDeskSessionURL" (same rule as the bases); the
// request routine sends to it alone among absolute addresses (API::requestDeskSession).
[[nodiscard]] const QUrl& deskSessionURL();

// The id of the chat cards' catalog for a service at `serviceBase`: named by the origin "QLCardCatalogOrigin"
// when that is set to an acceptable base (same rule as the bases), else by the service's own origin.
// Read at every call; a card that names another catalog is refused.
[[nodiscard]] QString cardCatalogID(const QUrl& serviceBase);

// Whether an address may serve as a base: https, or http on a loopback host.
[[nodiscard]] bool acceptableBase(const QUrl& url);

}
