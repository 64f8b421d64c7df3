#include "vrnetworkenum.h"
