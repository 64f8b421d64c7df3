#include "rastercanvas.h"
