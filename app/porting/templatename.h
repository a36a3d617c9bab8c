#pragma once

#include <QString>

// Whether a theme value may name an image template: one path component of letters, digits, "_",
// "-" and inner spaces. Anything else could leave the templates folder or change what a path means.
bool isTemplateName(const QString &value);
