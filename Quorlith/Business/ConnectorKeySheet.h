#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Views/KeyEntrySheet.h"
#include "Quorlith/Wire/ConnectorRecords.h"

#include <functional>
#include <optional>

// The sheet where the owner gives a connector the values it works with (a key, an account id, a
// secret). They go to the service once, which stores them and checks them live; the verdict shows
// under the fields, and a passed check closes the sheet a second later.
//
// Only fields the owner typed or pasted into are sent. The values are secrets: they live only in the
// fields and the `values` map, are never logged, and are cleared after every answer and whenever the
// sheet closes. The check is not tied to the sheet: `onSaved` runs after any answer, also when the
// sheet was closed meanwhile, so `onSaved` must guard what it touches.
class ConnectorKeySheet final : public KeyEntrySheet {
    Q_OBJECT
public:
    ConnectorKeySheet(const API& api, ConnectorStatus connector, std::function<void()> onSaved, QWidget* parent = nullptr);

    // The link to get a key: `keyUrl` when present (https only), else `docsUrl`; none otherwise.
    [[nodiscard]] static std::optional<QUrl> keyLink(const ConnectorStatus& connector);

    // The fields the sheet shows: the connector's own, or one secret "Key" when it names none.
    [[nodiscard]] static QList<ConnectorField> fieldsToAsk(const ConnectorStatus& connector);

    void save();

private:
    void finish(std::optional<ConnectorStatus> answer, std::optional<QString> failure);

    API api_;
    ConnectorStatus connector_;
    std::function<void()> onSaved_;
};
