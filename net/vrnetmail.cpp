#include "vrnetmail.h"
