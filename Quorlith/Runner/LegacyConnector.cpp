#include "Quorlith/Runner/LegacyConnector.h"

void removeLegacyConnector() {}
