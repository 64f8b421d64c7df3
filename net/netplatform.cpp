#include "netplatform.h"
