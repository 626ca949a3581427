/*
 * Forwards script requests to whatever online subsystem a replaceable lookup provides, and writes
 * search results to the log. The invite call goes from the lookup to the subsystem, then to its
 * external interface, and stops with a logged error at the first null. The dump needs no
 * subsystem.
 */
#include "KestruneGame/FunctionLibraries/OnlineFunctionLibrary.h"

#include "Object/Reflection.h"
#include "Online/CommonSessionSubsystem.h"
#include "World/World.h"

namespace {
// A function-local static is built on first use, so SetSubsystemLookup works even during static
// initialisation elsewhere. The lookup is shared by the whole process and empty until set.
UOnlineFunctionLibrary::FSubsystemLookup& SubsystemLookup() {
  static UOnlineFunctionLibrary::FSubsystemLookup Lookup;
  return Lookup;
}
}  // namespace

QD_IMPLEMENT_CLASS(UOnlineFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, ShowInviteUI, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
             {"WorldContextObject", "LocalUserNum"});
  QD_FUNCTION(R, DumpSearchResult,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"SearchResult"});
}

// Replaces the previous lookup; passing an empty function removes it.
void UOnlineFunctionLibrary::SetSubsystemLookup(FSubsystemLookup Lookup) { SubsystemLookup() = std::move(Lookup); }

bool UOnlineFunctionLibrary::ShowInviteUI(const UObject* WorldContextObject, int32 LocalUserNum) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // The test matters because calling an empty std::function throws. World may be null here, so a
  // lookup has to accept that.
  IQD_OnlineSubsystem* Subsystem = SubsystemLookup() ? SubsystemLookup()(World) : nullptr;
  if (!Subsystem) {
    UE_LOG(LogOnline, Error, "OSS: %s", "ShowInviteUI failed because online subsystem was null.");
    return false;
  }
  IQD_OnlineExternalUI* ExternalUI = Subsystem->GetExternalUIInterface();
  if (!ExternalUI) {
    UE_LOG(LogOnline, Error, "OSS: %s", "ShowInviteUI failed because external ui interface was null.");
    return false;
  }
  // The interface's own answer is passed on, so false can also come from there, without a log line
  // here.
  return ExternalUI->ShowInviteUI(LocalUserNum, FName("GameSession"));
}

void UOnlineFunctionLibrary::DumpSearchResult(const UCommonSession_SearchResult* SearchResult) {
  if (!IsValid(SearchResult) || SearchResult->SessionId == INDEX_NONE) return;
  UE_LOG(LogOnline, Log, "dumping Session: %d", SearchResult->SessionId);
  UE_LOG(LogOnline, Log, "\tOwningUserId: %s", SearchResult->OwningUserId.ToString().c_str());
  UE_LOG(LogOnline, Log, "\tMapName: %s", SearchResult->MapName.c_str());
  UE_LOG(LogOnline, Log, "\tModeName: %s", SearchResult->ModeName.c_str());
  UE_LOG(LogOnline, Log, "\tAddress: %s", SearchResult->Address.c_str());
  UE_LOG(LogOnline, Log, "\tNumOpenPublicConnections: %d", SearchResult->NumOpenPublicConnections);
  UE_LOG(LogOnline, Log, "\tMaxPlayerCount: %d", SearchResult->MaxPlayerCount);
}
