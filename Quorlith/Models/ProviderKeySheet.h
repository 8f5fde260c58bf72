#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Views/KeyEntrySheet.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <functional>
#include <optional>

// The sheet where the owner connects one provider: the values it asks for (an API key, sometimes more)
// go to the service, which checks and stores them. One request per press of "Check and save"; the
// verdict shows under the fields, and a passed check runs `onSaved` and closes the sheet a second later.
//
// The entered values are secrets: they live only in the fields and the `values` map, are never logged,
// and are cleared when an answer arrives and whenever the sheet closes. The check is not tied to the
// sheet: closing it while a check runs does not stop the request, and `onSaved` still runs when it
// passes, so `onSaved` must guard whatever it touches.
class ProviderKeySheet final : public KeyEntrySheet {
    Q_OBJECT
public:
    ProviderKeySheet(const API& api, ModelProviderRow provider, std::function<void()> onSaved, QWidget* parent = nullptr);

    [[nodiscard]] const ModelProviderRow& provider() const { return provider_; }

    void save();

    // The request's path: the provider id is one encoded segment.
    [[nodiscard]] static QString keyPath(const QString& providerId);
    static constexpr double timeoutSeconds = 45;

private:
    void finish(std::optional<bool> passed, std::optional<QString> words, std::optional<QString> failure);

    API api_;
    ModelProviderRow provider_;
    std::function<void()> onSaved_;
};
