#pragma once

#include <QString>

// The user's store identity: a random 128-bit value, made once and kept in a file only the user
// can read, sent to the token endpoint so it issues tokens for this user.
namespace storeidentity {

QString filePath();
// The identity as 32 lower-case hexadecimal digits; made and saved when the file holds none.
// Empty only when no identity could be saved.
QString current();

} // namespace storeidentity
