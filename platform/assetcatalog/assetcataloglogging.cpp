/*
 * Defines the logging category that the catalogue storage reports through.
 */
#include "assetcataloglogging.h"

Q_LOGGING_CATEGORY(lcAssetCatalog, "tintora.assetcatalog")
