#pragma once

// What the bots' screens and their operations share about requests to the service.
namespace BotRequests {
// Seconds one request may take.
inline constexpr double requestTimeout = 20;
}
