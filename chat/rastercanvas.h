#pragma once

#include "canvas.h"
