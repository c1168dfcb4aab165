#include "bridge/D2xx.h"
