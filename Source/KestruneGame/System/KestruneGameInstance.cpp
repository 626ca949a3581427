/*
 * Hosts and joins online sessions, and keeps world systems in step with the loading screen and the
 * quality settings. The three HostGame entry points first set which save is active, then share
 * GenericHostGame, which binds a completion handler and starts the session. Results come back
 * through OnCreateSessionComplete and OnJoinSessionComplete, which unbind themselves and show any
 * error to the user. Init subscribes to the loading screen and scalability events, and Shutdown
 * undoes that along with any session bindings still waiting.
 */
#include "KestruneGame/System/KestruneGameInstance.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/PlayerController.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "KestruneGame/TaskSystem/QD_GeneratePCG_Task.h"
#include "QD_TasksSubsystem.h"
#include "QD_WorldSaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "UI/LoadingScreenManager.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/Scalability.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameInstance, KestruneGame) {
  QD_PROPERTY(R, CurrentMap, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, MainMap, CPF_Edit);
  QD_FUNCTION(R, GenericHostGame, FUNC_Native, {"HostingPlayer", "ExtraArgs", "Map"});
  QD_FUNCTION(R, HostGameWithLobby, FUNC_Native, {"HostingPlayer", "Map"});
  QD_FUNCTION(R, HostGameNoLobby, FUNC_Native, {"HostingPlayer", "Map"});
  QD_FUNCTION(R, HostGameFromSave, FUNC_Native,
             {"PlayerController", "SaveFileInfo", "WorldInfo"});
  QD_FUNCTION(R, GetCurrentMap, FUNC_Native);
  QD_FUNCTION(R, OnCreateSessionComplete, FUNC_Native,
             {"InResult"});
  QD_FUNCTION(R, JoinGame, FUNC_Native, {"JoiningPlayer"});
  QD_FUNCTION(R, OnJoinSessionComplete, FUNC_Native, {"InResult"});
  QD_FUNCTION(R, OnLoadingScreenVisibilityChanged,
             FUNC_Native, {"bIsVisible"});
}

namespace {
// BeginBoost and EndBoost must be given this same name for the end to match the begin.
const FName LoadingScreenBoost("LoadingScreen");
// These names are bound with BindUFunction, so they must stay equal to the function names
// registered in the class block above.
const FName OnCreateSessionCompleteName("OnCreateSessionComplete");
const FName OnJoinSessionCompleteName("OnJoinSessionComplete");

// Worlds at the lowest two global-illumination levels are lit without it.
void ApplyGlobalIllumination(UWorld* World) {
  if (!World) return;
  // Levels 0 and 1 turn it off; 2 and above turn it on.
  const bool bUseGlobalIllumination = Scalability::GetQualityLevels().GlobalIlluminationQuality > 1;
  for (AVoxelWorld* VoxelWorld : TActorRange<AVoxelWorld>(World)) VoxelWorld->bUseGlobalIllumination = bUseGlobalIllumination;
}
}  // namespace

void UKestruneGameInstance::Init() {
  Super::Init();
  // Without a loading screen subsystem the instance still starts, and the boost and blend refresh
  // are simply never triggered by it.
  if (ULoadingScreenManager* LoadingScreen = GetSubsystem<ULoadingScreenManager>()) {
    LoadingScreenHandle = LoadingScreen->OnLoadingScreenVisibilityChangedDelegate().AddUObject(
        this, &UKestruneGameInstance::OnLoadingScreenVisibilityChanged);
  }
  ScalabilityHandle =
      Scalability::OnScalabilitySettingsChanged.AddUObject(this, &UKestruneGameInstance::OnScalabilitySettingsChanged);
}

void UKestruneGameInstance::Shutdown() {
  if (ULoadingScreenManager* LoadingScreen = GetSubsystem<ULoadingScreenManager>()) {
    LoadingScreen->OnLoadingScreenVisibilityChangedDelegate().Remove(LoadingScreenHandle);
  }
  // This delegate belongs to the Scalability namespace, not to this instance, so a binding left
  // behind could outlive the object it calls.
  Scalability::OnScalabilitySettingsChanged.Remove(ScalabilityHandle);
  if (UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>()) {
    // A host or join may still be pending at shutdown. RemoveAll drops however many bindings are
    // left, where the completion handlers take off one at a time.
    Sessions->OnCreateSessionCompleteEvent.RemoveAll(this);
    Sessions->OnJoinSessionCompleteEvent.RemoveAll(this);
  }
  Super::Shutdown();
}

// The returned request only describes what was asked for. Success or failure is reported to
// OnCreateSessionComplete, and null means there was no session subsystem and nothing was started.
UCommonSession_HostSessionRequest* UKestruneGameInstance::GenericHostGame(APlayerController* HostingPlayer,
                                                                          const TMap<FString, FString>& ExtraArgs,
                                                                          FPrimaryAssetId Map) {
  UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>();
  if (!Sessions) {
    UE_LOG(LogKestrune, Error, "UKestruneGameInstance::GenericHostGame: the game instance has no session subsystem.");
    return nullptr;
  }
  Sessions->CleanUpSessions();
  // Every hosting call adds one binding; each completion removes one.
  FCommonSessionOnCreateSessionComplete_Dynamic::FDelegate OnComplete;
  OnComplete.BindUFunction(this, OnCreateSessionCompleteName);
  // Bound before HostSession, so a completion raised inside that call is not missed.
  Sessions->OnCreateSessionCompleteEvent.Add(OnComplete);

  UCommonSession_HostSessionRequest* Request = Sessions->CreateOnlineHostSessionRequest();
  // Set when hosting is requested, so it names the requested map whether or not the session is
  // created.
  CurrentMap = Map;
  Request->MapID = Map;
  Request->ModeNameForAdvertisement = "Sandbox";
  Request->OnlineMode = ECommonSessionOnlineMode::Online;
  Request->bUseLobbies = true;
  Request->MaxPlayerCount = 8;
  Request->ExtraArgs = ExtraArgs;
  Sessions->HostSession(HostingPlayer, Request);
  return Request;
}

UCommonSession_HostSessionRequest* UKestruneGameInstance::HostGameWithLobby(APlayerController* HostingPlayer,
                                                                            FPrimaryAssetId Map) {
  // A new game restores from no save: one left active by an earlier host from a save would
  // otherwise be restored into the new world and written over by its saves.
  if (UQD_SaveSubsystem* SaveSubsystem = UQD_SaveSubsystem::Get()) SaveSubsystem->SetOutermostSaveObject(nullptr);
  TMap<FString, FString> ExtraArgs;
  ExtraArgs.insert_or_assign("newgame", "true");
  return GenericHostGame(HostingPlayer, ExtraArgs, Map);
}

UCommonSession_HostSessionRequest* UKestruneGameInstance::HostGameNoLobby(APlayerController* HostingPlayer,
                                                                          FPrimaryAssetId Map) {
  // Clears the active save for the same reason as HostGameWithLobby.
  if (UQD_SaveSubsystem* SaveSubsystem = UQD_SaveSubsystem::Get()) SaveSubsystem->SetOutermostSaveObject(nullptr);
  TMap<FString, FString> ExtraArgs;
  ExtraArgs.insert_or_assign("game", "InGame");
  return GenericHostGame(HostingPlayer, ExtraArgs, Map);
}

UCommonSession_HostSessionRequest* UKestruneGameInstance::HostGameFromSave(APlayerController* PlayerController,
                                                                           const FQD_SaveFileInfo& SaveFileInfo,
                                                                           const FQD_WorldInfo& WorldInfo) {
  // The world info and the save object are put in place before hosting starts, so they are already
  // set when the hosted world comes up.
  if (UQD_WorldLifecycleSubsystem* Lifecycle = GetSubsystem<UQD_WorldLifecycleSubsystem>()) Lifecycle->SetWorldInfo(WorldInfo);
  if (UQD_SaveSubsystem* SaveSubsystem = UQD_SaveSubsystem::Get()) {
    SaveSubsystem->SetOutermostSaveObject(UQD_WorldSaveLoadObject::MakeWorldSave(this, SaveFileInfo.Name.ToString()));
  }
  TMap<FString, FString> ExtraArgs;
  ExtraArgs.insert_or_assign("newgame", "true");
  // The map is MainMap, not a parameter, so a save is hosted on that map whatever CurrentMap held
  // before.
  return GenericHostGame(PlayerController, ExtraArgs, MainMap);
}

// A session the player has already asked to join takes priority and skips the search. True means a
// join was started; a later failure is shown by OnJoinSessionComplete.
bool UKestruneGameInstance::JoinGame(APlayerController* JoiningPlayer) {
  if (CanJoinRequestedSession()) {
    JoinRequestedSession();
    return true;
  }
  UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>();
  if (!Sessions) {
    UE_LOG(LogKestrune, Error, "UKestruneGameInstance::JoinGame: the game instance has no session subsystem.");
    return false;
  }
  // Sessions are hosted in the "Online" mode (GenericHostGame).
  UCommonSession_SearchSessionRequest* Search = Sessions->CreateOnlineSearchSessionRequest();
  Search->OnlineMode = ECommonSessionOnlineMode::Online;
  Sessions->FindSessions(JoiningPlayer, Search);
  UCommonSession_SearchResult* Found = nullptr;
  for (UCommonSession_SearchResult* Result : Search->Results) {
    // Takes the first result with a free public slot, not the emptiest. With 0, 3 and 5 open
    // connections, the second result is chosen.
    if (Result && Result->NumOpenPublicConnections > 0) {
      Found = Result;
      break;
    }
  }
  if (!Found) {
    ShowErrorMessage(FText::FromString("No game to join was found."));
    return false;
  }
  FCommonSessionOnJoinSessionComplete_Dynamic::FDelegate OnComplete;
  OnComplete.BindUFunction(this, OnJoinSessionCompleteName);
  // Added only once there is a session to join, so an unsuccessful search leaves no binding
  // behind, and before JoinSession so that an immediate completion is caught.
  Sessions->OnJoinSessionCompleteEvent.Add(OnComplete);
  Sessions->JoinSession(JoiningPlayer, Found);
  return true;
}

void UKestruneGameInstance::OnJoinSessionComplete(const FOnlineResultInformation& InResult) {
  if (UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>()) {
    // Unbinds before reporting, so the next join starts with its own single binding and an error
    // is not shown twice.
    Sessions->OnJoinSessionCompleteEvent.Remove(this, OnJoinSessionCompleteName);
  }
  if (!InResult.bWasSuccessful) ShowErrorMessage(InResult.ErrorText);
}

void UKestruneGameInstance::OnCreateSessionComplete(const FOnlineResultInformation& InResult) {
  if (UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>()) {
    Sessions->OnCreateSessionCompleteEvent.Remove(this, OnCreateSessionCompleteName);
  }
  if (!InResult.bWasSuccessful) ShowErrorMessage(InResult.ErrorText);
}

// Without a user subsystem the message is dropped silently.
void UKestruneGameInstance::ShowErrorMessage(const FText& Message) {
  if (UCommonUserSubsystem* Users = GetSubsystem<UCommonUserSubsystem>()) {
    Users->SendSystemMessage(TAG_SystemMessage_Error, FText::FromString("Error"), Message);
  }
}

// Showing the screen starts a generation boost in the current world and remembers that world;
// hiding it ends the boost and refreshes mesh blending.
void UKestruneGameInstance::OnLoadingScreenVisibilityChanged(bool bIsVisible) {
  UWorld* World = GetWorld();
  if (bIsVisible) {
    if (UQD_PCGGenerationBoostSubsystem* Boost = UWorld::GetSubsystem<UQD_PCGGenerationBoostSubsystem>(World)) {
      Boost->BeginBoost(LoadingScreenBoost);
      // Recorded only when a boost really began, so the hide branch does not end one in a world
      // that never had it.
      LoadingScreenWorld = World;
    }
    return;
  }
  // The world may change while the screen is up. If it was shown in world A and is hidden in world
  // B, EndBoost is skipped, because B's subsystem never received the matching BeginBoost.
  if (LoadingScreenWorld.Get() == World) {
    if (UQD_PCGGenerationBoostSubsystem* Boost = UWorld::GetSubsystem<UQD_PCGGenerationBoostSubsystem>(World)) {
      Boost->EndBoost(LoadingScreenBoost);
    }
  }
  LoadingScreenWorld.Reset();
  // Runs on each hide, even when the world changed and no boost was ended.
  if (UMeshBlendActivatorSubsystem* MeshBlend = UMeshBlendActivatorSubsystem::GetInstance(World)) {
    MeshBlend->RequestFullRefresh();
  }
}

void UKestruneGameInstance::OnWorldChanged(UWorld* OldWorld, UWorld* NewWorld) {
  Super::OnWorldChanged(OldWorld, NewWorld);
  // Broadcast after the base class has handled the change, so listeners run once its own work is
  // done.
  WorldChangedEvent.Broadcast(OldWorld, NewWorld);
}

void UKestruneGameInstance::OnScalabilitySettingsChanged(const Scalability::FQualityLevels& Levels) {
  UWorld* World = GetWorld();
  if (!World) return;
  // Applied at once for voxel worlds that already exist; the timer below repeats it on the next
  // tick. That callback holds the world weakly, and the helper accepts null if it is gone.
  ApplyGlobalIllumination(World);
  // Voxel worlds that finish spawning this frame get the setting too.
  TWeakObjectPtr<UWorld> WeakWorld(World);
  World->GetTimerManager().SetTimerForNextTick(
      FTimerDelegate::CreateLambda([WeakWorld] { ApplyGlobalIllumination(WeakWorld.Get()); }));
  // The vistas are generated for the quality they were made at: each change makes them again.
  const TWeakObjectPtr<UKestruneGameInstance> WeakThis(this);
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateLambda([WeakThis] {
    const UKestruneGameInstance* Self = WeakThis.Get();
    // The world is looked up again when the timer fires, so the task goes to the world that is
    // current then, not the one captured when the setting changed.
    UWorld* Current = Self ? Self->GetWorld() : nullptr;
    UQD_TasksSubsystem* Runner = Current ? Current->GetSubsystem<UQD_TasksSubsystem>() : nullptr;
    if (!Runner) return;  // no world or no task runner: nothing to regenerate into
    auto* Task = NewObject<UQD_GeneratePCG_Task>(GetTransientPackage());
    // The tag limits the regeneration to volume actors marked Vista. No completion handler is
    // passed, so nothing here waits for the task.
    Task->VolumeActorTags.push_back(FName("Vista"));
    Runner->RunTask(Task, FQD_OnTasksFinished());
  }));
}
