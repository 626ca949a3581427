#pragma once
// The scripting host's reload event: raised after scripts were compiled again, telling whether
// the whole set was reloaded (a full reload) or only function bodies changed (a soft reload).

#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE_OneParam(FScriptPostReloadEvent, bool /*bFullReload*/);

struct FScriptHostEvents {
  static FScriptPostReloadEvent OnPostReload;
};
