#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHostKit)
// Lines in-host code logs on purpose (NSLog): a category of their own so they can be told apart.
Q_DECLARE_LOGGING_CATEGORY(lcHostLog)
