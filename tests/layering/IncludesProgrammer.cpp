#include "link/Programmer.h"
