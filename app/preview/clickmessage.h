#pragma once

#include "foundation/plistvalue.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The body of a preview page's "onClick" message, as the page wrote it (keys in page order), or
// none when the name is another or the body is not an object of text values.
std::optional<PlistDict> clickMessageBody(const QString &name, const QByteArray &bodyJson);
