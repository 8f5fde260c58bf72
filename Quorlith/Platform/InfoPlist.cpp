#include "Quorlith/Platform/InfoPlist.h"

#include <Quorlith/BuildSettings.h>

#include <cstring>

namespace InfoPlist {

std::optional<QString> value(const char* key) {
    if (qEnvironmentVariableIsSet(key)) return qEnvironmentVariable(key);
    const char* built = nullptr;
    if (std::strcmp(key, "QLAPIBaseURL") == 0) built = QL::Build::QLAPIBaseURL;
    else if (std::strcmp(key, "QLWorkOSClientID") == 0) built = QL::Build::QLWorkOSClientID;
    else if (std::strcmp(key, "QLSignInBaseURL") == 0) built = QL::Build::QLSignInBaseURL;
    else if (std::strcmp(key, "QLDeskSessionURL") == 0) built = QL::Build::QLDeskSessionURL;
    else if (std::strcmp(key, "QLCardCatalogOrigin") == 0) built = QL::Build::QLCardCatalogOrigin;
    if (!built || !*built) return std::nullopt;
    return QString::fromUtf8(built);
}

}
