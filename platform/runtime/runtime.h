#pragma once

// The in-process object runtime: classes by name, message sends, method replacement, object
// life, associated objects, weak references and exceptions. See README.md.

#include "associations.h"
#include "class.h"
#include "classbuilder.h"
#include "exception.h"
#include "messaging.h"
#include "object.h"
#include "once.h"
#include "selector.h"
#include "swaplog.h"
#include "typedimp.h"
#include "value.h"
