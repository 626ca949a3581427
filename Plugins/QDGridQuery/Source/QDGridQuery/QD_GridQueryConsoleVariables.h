/*
 * Lets the source that defines these variables and the view-cone filter share one instance of
 * each. Those the filters read steer debug drawing only and do not change which entries stay.
 */
#pragma once
// The module's console variables ("ks.Grid." and "ks.GridFilter.Aniso."), registered at load.

#include "Core/Console.h"

extern TAutoConsoleVariable<bool> CVarGridDebugBounds;
extern TAutoConsoleVariable<bool> CVarGridDebugFilterByDistance;
extern TAutoConsoleVariable<int32> CVarAnisoShow;
extern TAutoConsoleVariable<float> CVarAnisoRange;
extern TAutoConsoleVariable<int32> CVarAnisoSlices;
extern TAutoConsoleVariable<int32> CVarAnisoSegments;
extern TAutoConsoleVariable<float> CVarAnisoVisualStartOffset;
extern TAutoConsoleVariable<int32> CVarAnisoPerItemAll;
extern TAutoConsoleVariable<int32> CVarAnisoPerItemAccepted;
extern TAutoConsoleVariable<int32> CVarAnisoPerItemRejected;
