#include "drawcommand.h"
