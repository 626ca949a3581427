/*
 * Keeps a player's widget containers in a map by gameplay tag and puts new widgets into them,
 * either at once or from a ticker. A deferred push waits in PendingPushes until TickPendingPushes
 * or CancelAsyncPush takes it out and hands it to FinishPush, which lifts any input suspension,
 * loads the class and goes through the same PushWidgetToLayerStack as an immediate push.
 * LayerOrder runs beside the map and records registration order, which GetActiveWidget reads
 * backwards to find the topmost active widget. A layer has to be registered before a push to its
 * tag can succeed.
 */
#include "UI/PrimaryGameLayout.h"

#include <algorithm>

#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Tags/NativeGameplayTag.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/GameUIManagerSubsystem.h"
#include "UI/GameUIPolicy.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogCommonGame, Log, All)

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_Game, "UI.Layer.Game")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_GameMenu, "UI.Layer.GameMenu")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_Menu, "UI.Layer.Menu")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_Modal, "UI.Layer.Modal")

QD_IMPLEMENT_CLASS(UPrimaryGameLayout, CommonGame) {}

namespace QD::UI {
// The tags have file scope, so these functions hand them to code elsewhere.
FGameplayTag GetLayerGameTag() { return TAG_UI_Layer_Game; }
FGameplayTag GetLayerGameMenuTag() { return TAG_UI_Layer_GameMenu; }
FGameplayTag GetLayerMenuTag() { return TAG_UI_Layer_Menu; }
FGameplayTag GetLayerModalTag() { return TAG_UI_Layer_Modal; }
}  // namespace QD::UI

UPrimaryGameLayout::UPrimaryGameLayout() {
  // The layout itself never takes the pointer; its layers' widgets do.
  Visibility = ESlateVisibility::SelfHitTestInvisible;
}

void UPrimaryGameLayout::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // RegisterLayer accepts containers from outside this class, so the map may hold the only
  // reference to one; unreported, it could be collected while its tag still leads to it.
  for (const auto& [Tag, Layer] : Layers) Collector.AddReferencedObject(Layer);
}

UPrimaryGameLayout* UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(const UObject* WorldContextObject) {
  UGameUIManagerSubsystem* Manager = UGameUIManagerSubsystem::Get(WorldContextObject);
  if (!Manager) return nullptr;
  // The manager's outer is taken to be the game instance; with any other outer the cast fails and
  // the result is null.
  const UGameInstance* GI = Cast<UGameInstance>(Manager->GetOuter());
  return GI ? GetPrimaryGameLayout(GI->GetFirstGamePlayer()) : nullptr;
}

// Each step of the lookup may be absent, so callers must expect null whenever the player, manager,
// policy or layout is.
UPrimaryGameLayout* UPrimaryGameLayout::GetPrimaryGameLayout(const ULocalPlayer* LocalPlayer) {
  if (!IsValid(LocalPlayer)) return nullptr;
  UGameUIManagerSubsystem* Manager = UGameUIManagerSubsystem::Get(LocalPlayer);
  UGameUIPolicy* Policy = Manager ? Manager->GetCurrentUIPolicy() : nullptr;
  return Policy ? Policy->GetRootLayout(LocalPlayer) : nullptr;
}

UPrimaryGameLayout* UPrimaryGameLayout::GetPrimaryGameLayout(const APlayerController* PlayerController) {
  if (!IsValid(PlayerController) || !PlayerController->IsLocalController()) return nullptr;
  const UWorld* World = PlayerController->GetWorld();
  const UGameInstance* GI = World ? World->GetGameInstance() : nullptr;
  return GI ? GetPrimaryGameLayout(GI->GetFirstGamePlayer()) : nullptr;
}

void UPrimaryGameLayout::BuildWidgetTree() {
  UOverlay* Root = WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName("Layers"));
  Root->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  WidgetTree->RootWidget = Root;
  // The order matters twice: it sets the order of the overlay's children and, through
  // RegisterLayer, the order GetActiveWidget searches. Moving an entry changes both together.
  const std::pair<FGameplayTag, const char*> Defaults[] = {{TAG_UI_Layer_Game, "GameLayer"},
                                                           {TAG_UI_Layer_GameMenu, "GameMenuLayer"},
                                                           {TAG_UI_Layer_Menu, "MenuLayer"},
                                                           {TAG_UI_Layer_Modal, "ModalLayer"}};
  for (const auto& [Tag, Name] : Defaults) {
    auto* Stack = WidgetTree->ConstructWidget<UCommonActivatableWidgetStack>(UCommonActivatableWidgetStack::StaticClass(), FName(Name));
    // A stack fills space even where it shows nothing; taking no hits itself, it leaves clicks to
    // its children and to the layers beneath.
    Stack->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
    Root->AddChild(Stack);
    RegisterLayer(Tag, Stack);
  }
}

// Only records the container and gives it the owning player. Placing it in the widget tree is the
// caller's job, as BuildWidgetTree does with AddChild.
void UPrimaryGameLayout::RegisterLayer(FGameplayTag LayerTag, UCommonActivatableWidgetContainerBase* LayerWidget) {
  if (!LayerTag.IsValid() || !LayerWidget) return;
  LayerWidget->SetOwningLocalPlayer(GetOwningLocalPlayer());
  // Must come before the insert, which would make the tag look known. A tag registered again keeps
  // its old place: replacing the second of four layers leaves it second, with no duplicate entry.
  if (!Layers.contains(LayerTag)) LayerOrder.push_back(LayerTag);
  Layers.insert_or_assign(LayerTag, TObjectPtr<UCommonActivatableWidgetContainerBase>(LayerWidget));
}

UCommonActivatableWidgetContainerBase* UPrimaryGameLayout::GetLayerWidget(FGameplayTag LayerTag) const {
  auto It = Layers.find(LayerTag);
  return It != Layers.end() ? It->second.Get() : nullptr;
}

UCommonActivatableWidget* UPrimaryGameLayout::PushWidgetToLayerStack(
    FGameplayTag LayerName, UClass* ActivatableWidgetClass, const std::function<void(UCommonActivatableWidget&)>& InitFunc) {
  UCommonActivatableWidgetContainerBase* Layer = GetLayerWidget(LayerName);
  if (!Layer) {
    UE_LOG(LogCommonGame, Warning, "No layer '%s' to push '%s' onto.", *LayerName.ToString(), *GetNameSafe(ActivatableWidgetClass));
    return nullptr;
  }
  // The layout's owner may have been set or changed since the layer was registered, so it is
  // passed on again before the widget is made.
  Layer->SetOwningLocalPlayer(GetOwningLocalPlayer());
  return Layer->AddWidget(ActivatableWidgetClass, InitFunc);
}

int32 UPrimaryGameLayout::PushWidgetToLayerStackAsync(
    FGameplayTag LayerName, bool bSuspendInputUntilComplete, TSoftClassPtr<UCommonActivatableWidget> ActivatableWidgetClass,
    std::function<void(EAsyncWidgetLayerState, UCommonActivatableWidget*)> StateFunc) {
  FPendingPush Push;
  Push.Handle = NextPushHandle++;
  Push.Layer = LayerName;
  Push.bSuspendInput = bSuspendInputUntilComplete;
  Push.Class = ActivatableWidgetClass;
  Push.StateFunc = std::move(StateFunc);
  if (bSuspendInputUntilComplete) {
    // Layout name plus handle gives each push its own token, so two overlapping pushes suspend and
    // resume input independently. FinishPush must resume with this same token.
    Push.SuspendToken = FName(*FString::Printf("PushWidgetToLayer_%s_%d", *GetName(), Push.Handle));
    if (UGameViewportSubsystem* Viewport = GetViewport()) Viewport->SuspendInput(Push.SuspendToken);
  }
  const int32 Handle = Push.Handle;
  PendingPushes.push_back(std::move(Push));
  // One ticker serves all waiting pushes. A second push before the next tick finds it valid and
  // just joins the queue.
  if (!PushTicker.IsValid()) {
    PushTicker = FTSTicker::GetCoreTicker().AddTicker(
        FTickerDelegate::CreateUObject(this, &UPrimaryGameLayout::TickPendingPushes), 0.f);
  }
  return Handle;
}

// Push must already be out of PendingPushes, as both callers ensure: a callback may queue or
// cancel another push, and that could move or erase elements of the array under this reference.
void UPrimaryGameLayout::FinishPush(FPendingPush& Push, bool bCanceled) {
  // Input comes back before any callback runs and on every path, canceled or not, so a failed load
  // doesn't leave it suspended.
  if (Push.bSuspendInput) {
    if (UGameViewportSubsystem* Viewport = GetViewport()) Viewport->ResumeInput(Push.SuspendToken);
  }
  if (bCanceled) {
    if (Push.StateFunc) Push.StateFunc(EAsyncWidgetLayerState::Canceled, nullptr);
    return;
  }
  // The load blocks, so its cost falls on the tick that finishes the push.
  UClass* Class = Push.Class.LoadSynchronous();
  UCommonActivatableWidget* Widget = nullptr;
  if (Class) {
    // The lambda holds Push by reference and so must not be kept beyond this call.
    Widget = PushWidgetToLayerStack(Push.Layer, Class, [&Push](UCommonActivatableWidget& W) {
      if (Push.StateFunc) Push.StateFunc(EAsyncWidgetLayerState::Initialize, &W);
    });
  } else {
    UE_LOG(LogCommonGame, Warning, "Could not find the widget class '%s' to push.", *Push.Class.ToString());
  }
  // A null widget, whether from a missing class, a missing layer or a refused AddWidget, ends in
  // Canceled.
  if (Push.StateFunc) Push.StateFunc(Widget ? EAsyncWidgetLayerState::AfterPush : EAsyncWidgetLayerState::Canceled, Widget);
}

bool UPrimaryGameLayout::TickPendingPushes(float DeltaTime) {
  // The batch is moved out first, so pushes queued by its callbacks land in the emptied array and
  // wait for the next tick instead of growing the array being walked.
  TArray<FPendingPush> Ready = std::move(PendingPushes);
  PendingPushes.clear();
  for (FPendingPush& Push : Ready) FinishPush(Push, false);
  // PushTicker stays valid during the loop, so a push queued by a callback adds no ticker of its
  // own; returning true keeps this one running for it. Otherwise the handle is reset, so that the
  // next push adds a new ticker.
  if (!PendingPushes.empty()) return true;
  PushTicker.Reset();
  return false;
}

void UPrimaryGameLayout::CancelAsyncPush(int32 Handle) {
  auto It = std::find_if(PendingPushes.begin(), PendingPushes.end(), [Handle](const FPendingPush& P) { return P.Handle == Handle; });
  // Unknown or finished handles are ignored, as are those in the batch TickPendingPushes is
  // working through, which has already left the array.
  if (It == PendingPushes.end()) return;
  // Moved out and erased before FinishPush, whose callback may itself change PendingPushes. If
  // this empties the array, the ticker ends itself on its next tick.
  FPendingPush Push = std::move(*It);
  PendingPushes.erase(It);
  FinishPush(Push, true);
}

void UPrimaryGameLayout::FindAndRemoveWidgetFromLayer(UCommonActivatableWidget* ActivatableWidget) {
  if (!ActivatableWidget) return;
  for (const auto& [Tag, Layer] : Layers) {
    if (Layer && Contains(Layer->GetWidgetList(), TObjectPtr<UCommonActivatableWidget>(ActivatableWidget))) {
      Layer->RemoveWidget(*ActivatableWidget);
      return;
    }
  }
}

UCommonActivatableWidget* UPrimaryGameLayout::GetActiveWidget() const {
  // Last registered counts as highest. With nothing active on the modal layer and a widget active
  // on the menu layer, the menu's widget is returned.
  for (auto It = LayerOrder.rbegin(); It != LayerOrder.rend(); ++It) {
    const UCommonActivatableWidgetContainerBase* Layer = GetLayerWidget(*It);
    if (UCommonActivatableWidget* Active = Layer ? Layer->GetActiveWidget() : nullptr) return Active;
  }
  return nullptr;
}
