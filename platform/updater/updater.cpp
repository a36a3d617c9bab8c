/*
 * Holds the one process-wide Updater, built on first use.
 */
#include "updater.h"

namespace updater {

Updater &Updater::shared()
{
    static Updater instance;
    return instance;
}

} // namespace updater
