#include "Quorlith/Design/DesignLog.h"

Q_LOGGING_CATEGORY(lcDesign, "com.kovsolutions.quorlith.design")
