/*
 * Ties a game window to its world and game instance and follows the window's focus. Init binds
 * both weakly, lists the client in a shared array and starts its ticker; BeginDestroy undoes the
 * listing and the ticker. FindForGameInstance searches that array, so a client can be found only
 * after Init. SetupInitialLocalPlayer also depends on Init, because it reaches the viewport
 * through the bound game instance.
 */
#include "UI/GameViewportClient.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/CommonGameViewportClient.h"
#include "UI/Console.h"
#include "UI/GameViewportSubsystem.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UGameViewportClient, Engine) {}
QD_IMPLEMENT_CLASS(UCommonGameViewportClient, CommonGame) {}

namespace {
// Clients by game instance; a client leaves when it is destroyed.
TArray<TWeakObjectPtr<UGameViewportClient>>& LiveClients() {
  static TArray<TWeakObjectPtr<UGameViewportClient>> Clients;
  return Clients;
}
}  // namespace

UGameViewportClient* UGameViewportClient::FindForGameInstance(const UGameInstance* InGameInstance) {
  if (!InGameInstance) return nullptr;
  TArray<TWeakObjectPtr<UGameViewportClient>>& Clients = LiveClients();
  // Stale entries are pruned on each lookup, so the array does not depend on BeginDestroy alone to
  // shrink.
  std::erase_if(Clients, [](const TWeakObjectPtr<UGameViewportClient>& C) { return !C.IsValid(); });
  // Searching from the back makes the client listed later win when two share a game instance.
  for (auto It = Clients.rbegin(); It != Clients.rend(); ++It) {
    if (UGameViewportClient* Client = It->Get(); Client && Client->GetGameInstance() == InGameInstance) return Client;
  }
  return nullptr;
}

UGameViewportSubsystem* UGameViewportClient::GetGameViewportWidget() const {
  return UGameViewportSubsystem::Get(GameInstance.Get());
}

void UGameViewportClient::Init(UWorld* InWorld, UGameInstance* InGameInstance) {
  World = InWorld;
  GameInstance = InGameInstance;
  // Init may run again to bind another world: the checks here and on the ticker prevent a second
  // listing and a second tick per frame.
  if (!Contains(LiveClients(), TWeakObjectPtr<UGameViewportClient>(this))) LiveClients().emplace_back(this);
  if (!TickerHandle.IsValid()) {
    TickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateUObject(this, &UGameViewportClient::TickClient), 0.f);
  }
}

void UGameViewportClient::BeginDestroy() {
  std::erase(LiveClients(), TWeakObjectPtr<UGameViewportClient>(this));
  if (TickerHandle.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  TickerHandle.Reset();
  Super::BeginDestroy();
}

bool UGameViewportClient::TickClient(float DeltaTime) {
  Tick(DeltaTime);
  return true;
}

UWorld* UGameViewportClient::GetWorld() const { return World.Get(); }

void UGameViewportClient::SetupInitialLocalPlayer() {
  UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GameInstance.Get());
  // No bound game instance, or one without a viewport, means no console is made.
  if (!Viewport) return;
  UClass* Class = ConsoleClass ? ConsoleClass.Get() : UConsole::StaticClass();
  Viewport->SetViewportConsole(NewObject<UConsole>(GameInstance.Get(), Class));
}

void UGameViewportClient::LostFocus() {
  // Keys released while another window has focus may never be reported here, so held keys are let
  // go now. The flush needs a world; the focus flags below change without one.
  if (UWorld* Current = World.Get(); Current && bShouldFlushPressedKeysOnViewportFocusLost) {
    for (TActorIterator<APlayerController> It(Current); It; ++It) {
      if (IsValid(*It)) It->FlushPressedKeys();
    }
  }
  bHasViewportFocus = false;
  if (GEngine) bHasAudioFocus = false;
}

void UGameViewportClient::ReceivedFocus() {
  bHasViewportFocus = true;
  if (GEngine) bHasAudioFocus = true;
}
