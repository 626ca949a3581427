#pragma once
// FScopedLogVerbosity: for the life of the value, the log keeps every line down to verbosity 5,
// so that a script can take a detailed trace of one operation; the previous floor comes back
// (after the lines so far are written out) when it goes.

#include "Core/CoreMinimal.h"

struct FScopedLogVerbosity {
  FScopedLogVerbosity();
  ~FScopedLogVerbosity();
  FScopedLogVerbosity(const FScopedLogVerbosity&) = delete;
  FScopedLogVerbosity& operator=(const FScopedLogVerbosity&) = delete;

 private:
  int32 PreviousVerbosity = 0;
  bool bSaved = false;
};
