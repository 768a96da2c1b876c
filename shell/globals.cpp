#include "platform/sys.h"
