#pragma once
// UGameViewportClient: the game window's side of a game instance. It creates the viewport
// console for the first local player, ticks with the engine, and hears when the viewport gains
// or loses keyboard focus and when the window is activated or deactivated (the platform's
// events; headless runs and tests raise them by hand).

#include "Framework/PlayerController.h"
#include "Object/Object.h"
#include "UI/UIInputTypes.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "World/Ticker.h"

class UConsole;
class UGameViewportSubsystem;
class UGameInstance;
class UWorld;

class UGameViewportClient : public UObject {
  QD_CLASS(UGameViewportClient, UObject)

  // Binds the client to its world and game instance and starts ticking with the engine.
  virtual void Init(UWorld* InWorld, UGameInstance* InGameInstance);
  void BeginDestroy() override;

  UWorld* GetWorld() const override;
  UGameInstance* GetGameInstance() const { return GameInstance.Get(); }

  virtual void Tick(float DeltaTime) {}
  // Creates the viewport console of ConsoleClass for the game instance's screen.
  virtual void SetupInitialLocalPlayer();

  // The viewport lost keyboard focus: flushes the pressed keys of every controller when the
  // input setting asks for it, and gives up the audio focus.
  virtual void LostFocus();
  virtual void ReceivedFocus();
  // Window activation passes on to ReceivedFocus, deactivation to LostFocus.
  virtual void Activated() { ReceivedFocus(); }
  virtual void Deactivated() { LostFocus(); }

  bool HasAudioFocus() const { return bHasAudioFocus; }

  // ---- Mouse and the viewport widget --------------------------------------------------------
  // The client of a game instance (the last one initialised for it); none without one.
  static UGameViewportClient* FindForGameInstance(const UGameInstance* InGameInstance);
  // The widget the game is drawn in: the game instance's viewport; none without one.
  UGameViewportSubsystem* GetGameViewportWidget() const;
  EMouseCaptureMode MouseCaptureMode = EMouseCaptureMode::CapturePermanently;
  bool bHideCursorDuringCapture = true;
  EMouseLockMode MouseLockMode = EMouseLockMode::LockOnCapture;
  // Where the viewport's window sits on the screen, and where the cursor was last put.
  FVector2D WindowScreenPosition = FVector2D(0.0, 0.0);
  TOptional<FVector2D> LastCursorMove;
  // What the last reply asked of the platform for the player's focus and mouse.
  struct FPendingReply {
    bool bFocusViewport = false;
    bool bLockMouseToViewport = false;
    bool bReleaseMouseLock = false;
    bool bCaptureMouse = false;
    bool bReleaseMouseCapture = false;
  };
  FPendingReply PendingReply;
  // The viewport holds the user's focus (lost with LostFocus, back with ReceivedFocus).
  bool bHasViewportFocus = true;

  // The console class the engine is configured with.
  TSubclassOf<UConsole> ConsoleClass;
  // The input setting of the same name: a focus loss lets go of every held key.
  static inline bool bShouldFlushPressedKeysOnViewportFocusLost = true;

 protected:
  bool bHasAudioFocus = false;

 private:
  bool TickClient(float DeltaTime);

  TWeakObjectPtr<UWorld> World;
  TWeakObjectPtr<UGameInstance> GameInstance;
  FTSTicker::FDelegateHandle TickerHandle;
};
