#pragma once

#include <QLoggingCategory>

// The kit's own category: what a caller handed it that it could not honour (a key given twice, say).
Q_DECLARE_LOGGING_CATEGORY(lcDesign)
