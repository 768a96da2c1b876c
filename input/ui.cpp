// input layer
#include "input/ui.h"
