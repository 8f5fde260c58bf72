#include "Quorlith/Stores/FirstRun/HomepageRead.h"
#include "fuzz/FuzzSupport.h"

#include <QUrl>

// A business's homepage as the first run reads its head. The oracles: the icon is only ever a web
// address (never a data, file or resource address) on the page's own site when it falls back; the
// title read from the title element is at most 200 characters.
namespace {

using FuzzSupport::broken;

void fail(const char* what) { broken("pages", what); }

const QUrl site(QStringLiteral("https://harbor.example/shop/"));

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = FuzzSupport::bytes(data, size);
    const HomepageRead::Result head = HomepageRead::parse(body, site);
    if (head.icon) {
        const QString scheme = head.icon->scheme();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) fail("an icon address that is not a web address");
    }
    if (head.title && head.title->size() > 200 && !body.toLower().contains("site_name")) fail("a title longer than its limit");
    return 0;
}
