#include "storeviewsfixture.h"
