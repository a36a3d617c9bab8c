/*
 * Defines a Qt logging category, whose output can be filtered by name.
 */
#include "vocabularylogging.h"

Q_LOGGING_CATEGORY(lcVocabulary, "tintora.vocabulary")
