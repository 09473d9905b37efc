// Anchor of the layer's static library: keeps the target non-empty while every part is inline.
#include "atldef.h"
