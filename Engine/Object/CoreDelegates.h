#pragma once
// Process-wide engine events: the end of module loading and the start of exit. Whoever runs
// the process (the executable, a test) raises them; modules bind to them at start-up.

#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE(FCoreSimpleEvent);

struct FCoreDelegates {
  // Every module of the process has been loaded and started.
  static FCoreSimpleEvent OnAllModuleLoadingPhasesComplete;
  // The process is about to shut down; modules drop what they registered.
  static FCoreSimpleEvent OnPreExit;
};
