#pragma once
// The platform's online user interface for scripts: the invite dialog and a dump of a session
// found by a search.
//
// The online layer has no platform subsystem of its own (it is the null subsystem): the lookup
// below is where one would be plugged in, and without it every call reports "no subsystem".

#include <functional>

#include "Object/Object.h"
#include "Online/OnlineLogs.h"

class UCommonSession_SearchResult;
class UWorld;

class IQD_OnlineExternalUI {
 public:
  virtual ~IQD_OnlineExternalUI() = default;
  virtual bool ShowInviteUI(int32 LocalUserNum, FName SessionName) = 0;
};

class IQD_OnlineSubsystem {
 public:
  virtual ~IQD_OnlineSubsystem() = default;
  // None when the platform has no external user interface.
  virtual IQD_OnlineExternalUI* GetExternalUIInterface() = 0;
};

class UOnlineFunctionLibrary : public UObject {
  QD_CLASS(UOnlineFunctionLibrary, UObject)

  // Asks the default online subsystem to show its invite dialog for the local user and the
  // session "GameSession"; false (logged) without a subsystem or external interface.
  static bool ShowInviteUI(const UObject* WorldContextObject, int32 LocalUserNum);
  // Writes the found session's details to the online log; nothing for a missing result or one
  // that holds no session.
  static void DumpSearchResult(const UCommonSession_SearchResult* SearchResult);

  // Where the default subsystem comes from (for the world given); none = no subsystem.
  using FSubsystemLookup = std::function<IQD_OnlineSubsystem*(const UWorld*)>;
  static void SetSubsystemLookup(FSubsystemLookup Lookup);
};
