#pragma once
// The loading-screen stand-in. Processes that may need a loading screen register here; once per
// engine frame the manager asks each of them and records whether the screen is shown and why.
// While shown, the loading-screen widget covers the game instance's viewport (far above every
// layout) and names the reason; it is taken away when hidden.
//
// One manager per game instance (a game-instance subsystem), so server and client game
// instances in one process keep separate states. It exists on dedicated servers too, so that
// lookups never fail; processes decide whether to register there (the task runner does not).

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/ScriptInterface.h"
#include "Object/WeakObjectPtr.h"
#include "Object/SubclassOf.h"
#include "UI/UserWidget.h"
#include "World/GameInstanceSubsystem.h"

class UTextBlock;

// Implemented by objects whose work should keep the loading screen up; the U type describes the
// interface to reflection, the I type is the native base.
class ULoadingProcessInterface : public UInterface {
  QD_CLASS(ULoadingProcessInterface, UInterface)
};
class ILoadingProcessInterface {
 public:
  virtual ~ILoadingProcessInterface() = default;
  // True while a loading screen is needed; OutReason says why, for debugging.
  virtual bool ShouldShowLoadingScreen(FString& OutReason) const { return false; }
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnLoadingScreenVisibilityChangedDelegate, bool);

class ULoadingScreenManager : public UGameInstanceSubsystem {
  QD_CLASS(ULoadingScreenManager, UGameInstanceSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // Registering twice keeps one entry. Entries whose object is gone are skipped and dropped.
  void RegisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface> Interface);
  void UnregisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface> Interface);
  bool IsLoadingProcessorRegistered(const UObject* Object) const;

  bool IsShowingLoadingScreen() const { return bCurrentlyShowingLoadingScreen; }
  // Why the screen is shown (the asking process's reason) or hidden, as of the last poll.
  FString GetDebugReasonForShowingOrHidingLoadingScreen() const { return DebugReasonForShowingOrHiding; }
  // Called with the new visibility each time it changes.
  FOnLoadingScreenVisibilityChangedDelegate& OnLoadingScreenVisibilityChangedDelegate() {
    return LoadingScreenVisibilityChanged;
  }

  // The per-frame poll; the core ticker runs it once per engine frame.
  void UpdateLoadingScreen();

  // The widget shown while the screen is up (a ULoadingScreenWidget unless set otherwise).
  TSubclassOf<UUserWidget> LoadingScreenWidgetClass;
  int32 LoadingScreenZOrder = 10000;
  UUserWidget* GetLoadingScreenWidget() const { return LoadingScreenWidget; }
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 private:
  struct FRegisteredProcessor {
    TWeakObjectPtr<UObject> Object;
    ILoadingProcessInterface* Interface = nullptr;
  };

  bool TickLoadingScreen(float DeltaTime);
  void ShowLoadingScreenWidget();
  void HideLoadingScreenWidget();
  // First registered process that asks for the screen wins and gives the reason.
  bool CheckForAnyNeedToShowLoadingScreen(FString& OutReason);

  TArray<FRegisteredProcessor> ExternalLoadingProcessors;
  FOnLoadingScreenVisibilityChangedDelegate LoadingScreenVisibilityChanged;
  FDelegateHandle TickerHandle;
  UUserWidget* LoadingScreenWidget = nullptr;  // reported to the collector
  FString DebugReasonForShowingOrHiding;
  bool bCurrentlyShowingLoadingScreen = false;
};

// The default loading screen: a dark screen with "Loading..." and the reason under it.
class ULoadingScreenWidget : public UUserWidget {
  QD_CLASS(ULoadingScreenWidget, UUserWidget)
  void SetReason(const FString& Reason);

 protected:
  void BuildWidgetTree() override;
  UTextBlock* ReasonText = nullptr;
};
