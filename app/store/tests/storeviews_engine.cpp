// The store's views are web views: the engine is set up before the application object exists.
#include "testsupport/engineinit.h"
