#pragma once

#include <QLoggingCategory>

// The platform layer's own logging category; each library declares its own beside its code.
Q_DECLARE_LOGGING_CATEGORY(lcFoundation)
