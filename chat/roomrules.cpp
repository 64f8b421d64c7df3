#include "roomrules.h"
