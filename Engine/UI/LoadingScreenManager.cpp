/*
 * Polls registered objects from the core ticker and reduces their answers to one shown-or-hidden
 * state with a reason. TickLoadingScreen calls UpdateLoadingScreen, which asks the processes and
 * touches the viewport and the listeners only when the state changes; otherwise it just refreshes
 * the reason. The state is kept apart from the widget, so a dedicated server still changes state
 * and broadcasts without having a widget. Initialize starts the polling, and Deinitialize stops it
 * before taking the rest down.
 */
#include "UI/LoadingScreenManager.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"
#include "World/Ticker.h"

DEFINE_LOG_CATEGORY_STATIC(LogLoadingScreen, Log, All)

QD_IMPLEMENT_CLASS(ULoadingProcessInterface, CommonLoadingScreen) {}

QD_IMPLEMENT_CLASS(ULoadingScreenManager, CommonLoadingScreen) {
  QD_FUNCTION(R, IsShowingLoadingScreen,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetDebugReasonForShowingOrHidingLoadingScreen,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

QD_IMPLEMENT_CLASS(ULoadingScreenWidget, CommonLoadingScreen) {}

void ULoadingScreenWidget::BuildWidgetTree() {
  auto* Backdrop = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("LoadingBackdrop"));
  Backdrop->SetBrushColor(FLinearColor(0.02f, 0.02f, 0.04f, 1.f));
  Backdrop->HorizontalAlignment = HAlign_Center;
  Backdrop->VerticalAlignment = VAlign_Center;
  WidgetTree->RootWidget = Backdrop;
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("LoadingColumn"));
  Backdrop->SetContent(Column);
  auto* Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("LoadingText"));
  Title->SetFont(FSlateFontInfo(FName("Bold"), 32));
  Title->SetText(FText::FromString("Loading..."));
  Column->AddChild(Title)->SetHorizontalAlignment(HAlign_Center);
  // Kept in a member because SetReason rewrites this text while the screen is up; until the tree
  // is built it is null and SetReason does nothing.
  ReasonText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("LoadingReason"));
  ReasonText->SetColorAndOpacity(FLinearColor(0.7f, 0.7f, 0.7f, 1.f));
  Column->AddChild(ReasonText)->SetHorizontalAlignment(HAlign_Center);
}

void ULoadingScreenWidget::SetReason(const FString& Reason) {
  if (ReasonText) ReasonText->SetText(FText::FromString(Reason));
}

void ULoadingScreenManager::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The member is a plain pointer, so this report is what keeps the widget alive when nothing else
  // refers to it.
  Collector.AddReferencedObject(LoadingScreenWidget);
}

void ULoadingScreenManager::ShowLoadingScreenWidget() {
  UGameInstance* GI = Cast<UGameInstance>(GetOuter());
  // Nobody looks at a dedicated server's screen.
  if (!GI || GI->IsDedicatedServerInstance()) return;
  UGameViewportSubsystem* Viewport = GI->GetSubsystem<UGameViewportSubsystem>();
  if (!Viewport) return;
  if (!LoadingScreenWidget) {
    UClass* Class = LoadingScreenWidgetClass ? LoadingScreenWidgetClass.Get() : ULoadingScreenWidget::StaticClass();
    LoadingScreenWidget = CreateWidget(GI, Class, FName("LoadingScreen"));
  }
  if (!LoadingScreenWidget) return;
  // Set before the widget is added, so it enters the viewport with its reason in place. A custom
  // class that does not derive from ULoadingScreenWidget is shown without one.
  if (auto* Default = Cast<ULoadingScreenWidget>(LoadingScreenWidget)) Default->SetReason(DebugReasonForShowingOrHiding);
  Viewport->AddWidget(LoadingScreenWidget, LoadingScreenZOrder);
}

void ULoadingScreenManager::HideLoadingScreenWidget() {
  if (!LoadingScreenWidget) return;
  if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GetOuter())) Viewport->RemoveWidget(LoadingScreenWidget);
  // Dropping the pointer makes the next show create a new widget, which also picks up a changed
  // LoadingScreenWidgetClass.
  LoadingScreenWidget = nullptr;
}

void ULoadingScreenManager::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // A delay of 0 runs the poll on every tick of the core ticker.
  TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &ULoadingScreenManager::TickLoadingScreen), 0.f);
}

void ULoadingScreenManager::Deinitialize() {
  // Polling stops first, so no later tick can bring the screen back during or after the teardown.
  FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  TickerHandle.Reset();
  ExternalLoadingProcessors.clear();
  HideLoadingScreenWidget();
  // Listeners that last heard true get a closing false, sent after the widget has been taken away.
  if (bCurrentlyShowingLoadingScreen) {
    bCurrentlyShowingLoadingScreen = false;
    LoadingScreenVisibilityChanged.Broadcast(false);
  }
  Super::Deinitialize();
}

void ULoadingScreenManager::RegisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface> Interface) {
  UObject* Object = Interface.GetObject();
  ILoadingProcessInterface* Process = Interface.GetInterface();
  // Both halves are needed: the object tells whether the process still exists, and the native
  // pointer is what the poll calls.
  if (!IsValid(Object) || !Process) return;
  if (IsLoadingProcessorRegistered(Object)) return;
  ExternalLoadingProcessors.push_back(FRegisteredProcessor{Object, Process});
}

void ULoadingScreenManager::UnregisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface> Interface) {
  const UObject* Object = Interface.GetObject();
  // Also sweeps out entries whose object is gone, so a null interface removes only those.
  std::erase_if(ExternalLoadingProcessors, [Object](const FRegisteredProcessor& Entry) {
    return !Entry.Object.IsValid() || Entry.Object.Get(true) == Object;
  });
}

bool ULoadingScreenManager::IsLoadingProcessorRegistered(const UObject* Object) const {
  if (!Object) return false;
  for (const FRegisteredProcessor& Entry : ExternalLoadingProcessors) {
    if (Entry.Object.Get() == Object) return true;
  }
  return false;
}

bool ULoadingScreenManager::TickLoadingScreen(float DeltaTime) {
  UpdateLoadingScreen();
  // Returning true keeps the ticker entry registered for the next tick.
  return true;
}

bool ULoadingScreenManager::CheckForAnyNeedToShowLoadingScreen(FString& OutReason) {
  // A process may unregister itself or others while asked: walk a copy.
  std::erase_if(ExternalLoadingProcessors, [](const FRegisteredProcessor& Entry) { return !Entry.Object.IsValid(); });
  const TArray<FRegisteredProcessor> Processors = ExternalLoadingProcessors;
  for (const FRegisteredProcessor& Entry : Processors) {
    UObject* Object = Entry.Object.Get();
    // A process asked earlier in this loop may have destroyed this one, so the weak pointer is
    // checked again before the raw Interface pointer is used. An entry unregistered during the
    // loop is still asked if its object lives.
    if (!Object) continue;
    FString ProcessReason;
    if (Entry.Interface->ShouldShowLoadingScreen(ProcessReason)) {
      // A process that gives no reason is named instead, so a shown screen always has some
      // explanation.
      OutReason = ProcessReason.IsEmpty() ? FString::Printf("%s needs the loading screen", *GetNameSafe(Object))
                                          : ProcessReason;
      return true;
    }
  }
  OutReason = "No loading process needs the loading screen";
  return false;
}

void ULoadingScreenManager::UpdateLoadingScreen() {
  FString Reason;
  const bool bShow = CheckForAnyNeedToShowLoadingScreen(Reason);
  // Logged only when the reason changes, otherwise a steady state would write a line on every
  // poll.
  if (Reason != DebugReasonForShowingOrHiding) {
    UE_LOG(LogLoadingScreen, Verbose, "Loading screen %s: %s", bShow ? "shown" : "hidden", *Reason);
  }
  // Must be stored before ShowLoadingScreenWidget runs, which reads it for the new widget's text.
  DebugReasonForShowingOrHiding = Reason;
  // The reason can change while the screen stays up, for example when one process finishes and
  // another still needs it, so the text is refreshed without a broadcast.
  if (bShow == bCurrentlyShowingLoadingScreen) {
    if (auto* Default = Cast<ULoadingScreenWidget>(LoadingScreenWidget)) Default->SetReason(Reason);
    return;
  }
  // Set before the broadcast, so a listener that calls IsShowingLoadingScreen sees the new value.
  // It changes even when no widget can be shown.
  bCurrentlyShowingLoadingScreen = bShow;
  if (bShow) {
    ShowLoadingScreenWidget();
  } else {
    HideLoadingScreenWidget();
  }
  UE_LOG(LogLoadingScreen, Log, "Loading screen %s: %s", bShow ? "shown" : "hidden", *Reason);
  LoadingScreenVisibilityChanged.Broadcast(bShow);
}
