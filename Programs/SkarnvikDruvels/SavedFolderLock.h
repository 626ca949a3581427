#pragma once
// A host's hold on its saved folder: "Host.lock" in it, locked while the process runs and
// naming its process id. The kernel lets the lock go when the holder exits, however it exits,
// so a lock left by a killed host is taken over by the next one.

#include "Core/CoreMinimal.h"

class FSavedFolderLock {
 public:
  FSavedFolderLock() = default;
  FSavedFolderLock(const FSavedFolderLock&) = delete;
  FSavedFolderLock& operator=(const FSavedFolderLock&) = delete;
  ~FSavedFolderLock();

  // Takes the folder's lock (making the folder when needed); false, with OutError saying who
  // holds it, when another running process does.
  bool Acquire(const FString& SavedFolder, FString& OutError);
  static constexpr const char* FileName = "Host.lock";

 private:
  int Descriptor = -1;
};
