#pragma once
// Temporary folders for tests, and scopes that point the saved and config folders into them.
// Needs only Core, so that tests of every module can use them.

#include "Core/String.h"

// A folder under the system's temporary folder, removed with everything in it at the end.
class FTemporaryDirectory {
 public:
  explicit FTemporaryDirectory(const char* Prefix = "qd_test");
  ~FTemporaryDirectory();
  FTemporaryDirectory(const FTemporaryDirectory&) = delete;
  FTemporaryDirectory& operator=(const FTemporaryDirectory&) = delete;
  // Ends with "/".
  const FString& GetPath() const { return Path; }

 private:
  FString Path;
};

// Points the saved folder (save games, saved configuration) at a temporary folder while it
// lives, and drops cached configuration on both ends so no test sees another's files.
class FScopedTemporarySavedDir {
 public:
  FScopedTemporarySavedDir();
  ~FScopedTemporarySavedDir();
  const FString& GetPath() const { return Dir.GetPath(); }

 private:
  FTemporaryDirectory Dir;
};

// Points both the project's config folder and the saved folder into a temporary folder
// ("<Root>/Config", "<Root>/Saved") while it lives, dropping cached configuration on both ends.
class FScopedConfigSandbox {
 public:
  FScopedConfigSandbox();
  ~FScopedConfigSandbox();
  // Without a trailing "/".
  const FString& GetRoot() const { return Root; }

 private:
  FTemporaryDirectory Dir;
  FString Root;
};
