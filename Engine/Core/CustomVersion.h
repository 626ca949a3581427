#pragma once
// Custom serialization versions: a module names the version of its own data format by a key,
// so that readers can tell which layout a stored value has. Registered while the module
// initialises (FCustomVersionRegistration), looked up by key.

#include "Core/Containers.h"
#include "Core/Guid.h"
#include "Core/String.h"

struct FCustomVersion {
  FGuid Key;
  int32 Version = 0;
  FString FriendlyName;
};

class FCurrentCustomVersions {
 public:
  // The registered version of the key, or none.
  static TOptional<FCustomVersion> Get(const FGuid& Key);
  static TArray<FCustomVersion> GetAll();
};

// Registers the version for as long as it lives; a key registered twice keeps the first.
class FCustomVersionRegistration {
 public:
  FCustomVersionRegistration(const FGuid& InKey, int32 Version, const char* FriendlyName);
  ~FCustomVersionRegistration();
  FCustomVersionRegistration(const FCustomVersionRegistration&) = delete;
  FCustomVersionRegistration& operator=(const FCustomVersionRegistration&) = delete;

 private:
  FGuid Key;
  bool bRegistered = false;
};
