#pragma once

#include <QLoggingCategory>

// The store client's diagnostics: endpoint names and statuses only, never an address with its
// query, a token or the store identity.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
