// The ids declared by the generated header of veltaaddin.idl, defined once.
#include <initguid.h>

#include "veltaaddin.h"
