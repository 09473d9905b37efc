// This binary's copy of the layer's module record (atlcore.h).
#include "atlcore.h"

namespace ATL {

// Constant-initialised: it is valid before any constructor of the binary runs.
CAtlBaseModule _AtlBaseModule;

}  // namespace ATL
