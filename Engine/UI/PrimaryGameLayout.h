#pragma once
// The root layout of one local player's screen: layers of activatable widgets, each a stack
// registered under a gameplay tag. Widgets are pushed onto a layer by tag; the top of each
// layer is shown and active. The default layout registers four stacks, bottom to top:
// "UI.Layer.Game", "UI.Layer.GameMenu", "UI.Layer.Menu" and "UI.Layer.Modal".

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"
#include "UI/CommonActivatableWidget.h"

class APlayerController;
class UCommonActivatableWidgetContainerBase;
class UAsyncAction_PushContentToLayerForPlayer;

enum class EAsyncWidgetLayerState : uint8 { Canceled, Initialize, AfterPush };

namespace QD::UI {
FGameplayTag GetLayerGameTag();
FGameplayTag GetLayerGameMenuTag();
FGameplayTag GetLayerMenuTag();
FGameplayTag GetLayerModalTag();
}  // namespace QD::UI

class UPrimaryGameLayout : public UCommonUserWidget {
  QD_CLASS(UPrimaryGameLayout, UCommonUserWidget)
  UPrimaryGameLayout();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The layout of the first local player of the context's game instance.
  static UPrimaryGameLayout* GetPrimaryGameLayoutForPrimaryPlayer(const UObject* WorldContextObject);
  static UPrimaryGameLayout* GetPrimaryGameLayout(const ULocalPlayer* LocalPlayer);
  // A local controller's layout: its game instance's first local player's (controllers carry
  // no player link; without split screen that player is the controller's).
  static UPrimaryGameLayout* GetPrimaryGameLayout(const APlayerController* PlayerController);

  // A dormant layout stays in the viewport but belongs to a player who is not playing.
  void SetIsDormant(bool bInDormant) { bIsDormant = bInDormant; }
  bool IsDormant() const { return bIsDormant; }

  // A later registration under the same tag replaces the earlier one.
  void RegisterLayer(FGameplayTag LayerTag, UCommonActivatableWidgetContainerBase* LayerWidget);
  UCommonActivatableWidgetContainerBase* GetLayerWidget(FGameplayTag LayerTag) const;

  // Pushes a new widget of the class onto the layer; none when there is no such layer or the
  // class is not activatable.
  UCommonActivatableWidget* PushWidgetToLayerStack(FGameplayTag LayerName, UClass* ActivatableWidgetClass,
                                                   const std::function<void(UCommonActivatableWidget&)>& InitFunc = {});
  template <typename T>
  T* PushWidgetToLayerStack(FGameplayTag LayerName, UClass* Class, const std::function<void(T&)>& InitFunc = {}) {
    return Cast<T>(PushWidgetToLayerStack(LayerName, Class, [&InitFunc](UCommonActivatableWidget& W) {
      if (InitFunc) InitFunc(static_cast<T&>(W));
    }));
  }
  // Resolves the class and pushes it on the next frame (the stand-in for an asynchronous load);
  // input is suspended meanwhile when asked. The callback hears Initialize (the widget made, not
  // yet shown), then AfterPush; or Canceled when the class cannot be found or the layer is gone.
  // Returns a handle for CancelAsyncPush.
  int32 PushWidgetToLayerStackAsync(FGameplayTag LayerName, bool bSuspendInputUntilComplete,
                                    TSoftClassPtr<UCommonActivatableWidget> ActivatableWidgetClass,
                                    std::function<void(EAsyncWidgetLayerState, UCommonActivatableWidget*)> StateFunc);
  void CancelAsyncPush(int32 Handle);
  // Takes the widget off whichever layer holds it.
  void FindAndRemoveWidgetFromLayer(UCommonActivatableWidget* ActivatableWidget);

  // The newest active widget of the highest layer that shows one.
  UCommonActivatableWidget* GetActiveWidget() const;

 protected:
  // Builds the four default layers in an overlay; layouts of their own override it.
  void BuildWidgetTree() override;

 private:
  struct FPendingPush {
    int32 Handle = 0;
    FGameplayTag Layer;
    bool bSuspendInput = false;
    FName SuspendToken;
    TSoftClassPtr<UCommonActivatableWidget> Class;
    std::function<void(EAsyncWidgetLayerState, UCommonActivatableWidget*)> StateFunc;
  };
  bool TickPendingPushes(float DeltaTime);
  void FinishPush(FPendingPush& Push, bool bCanceled);

  TMap<FGameplayTag, TObjectPtr<UCommonActivatableWidgetContainerBase>> Layers;
  TArray<FGameplayTag> LayerOrder;
  TArray<FPendingPush> PendingPushes;
  int32 NextPushHandle = 1;
  bool bIsDormant = false;
  FDelegateHandle PushTicker;
};
