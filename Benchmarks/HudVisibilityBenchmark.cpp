// Cost of a HUD of tag-bound widgets: each frame ticks the widgets (locked ones enforce their
// locked visibility), lays out and paints them; against the toolkit's frame of the same
// widgets without tags; and one change of the player's visible-UI tags reaching every widget.
// Reported per frame and per widget (the "per_widget_ns" counter).

#include <benchmark/benchmark.h>

#include "Framework/PlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/UI/QD_CommonUserWidget.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

namespace {
// The tag-bound side of the comparison. Its tree is the same single text block as in
// UBenchPlainWidget, so a difference between the two frame times comes from the base class and the
// tag handling, not from the content. Change both trees together.
class UBenchTaggedWidget : public UQD_CommonUserWidget {
  QD_CLASS(UBenchTaggedWidget, UQD_CommonUserWidget)
 protected:
  void BuildWidgetTree() override {
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Label"));
    Text->SetText(FText::FromString("Shortcut"));
    WidgetTree->RootWidget = Text;
  }
};
class UBenchPlainWidget : public UCommonUserWidget {
  QD_CLASS(UBenchPlainWidget, UCommonUserWidget)
 protected:
  void BuildWidgetTree() override {
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Label"));
    Text->SetText(FText::FromString("Shortcut"));
    WidgetTree->RootWidget = Text;
  }
};
}  // namespace
// Registered at global scope, between the two unnamed namespace blocks; the class names are still
// found here because members of an unnamed namespace are visible in the scope around it.
QD_IMPLEMENT_CLASS(UBenchTaggedWidget, HudVisibilityBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchPlainWidget, HudVisibilityBenchmark) {}

namespace {
struct FHud {
  UEngine* Engine = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
  UQD_UIVisibilityComponent* Tags = nullptr;
  FGameplayTag Unlocked;
  FGameplayTag Locked;

  // Builds engine, world, player and widget grid, then runs one frame, so that all of this set-up
  // stays outside the loops that use the fixture.
  FHud(int32 NumWidgets, bool bTagged) {
    FinalizeRegisteredTypes();
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    UGameInstance* GameInstance = Engine->CreateGameInstance();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("HudBench"));
    FString Error;
    ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
    APlayerController* Controller = World->SpawnActor<APlayerController>();
    auto* State = World->SpawnActor<AKestrunePlayerState>();
    Controller->PlayerState = State;
    // Taken from the same player state that was just assigned to the controller; BM_TagChange adds
    // and removes the tag on this component.
    Tags = State->GetUIVisibilityComponent();
    Unlocked = UGameplayTagsManager::Get().AddNativeGameplayTag("UI.HUD.Bench.Unlocked");
    Locked = UGameplayTagsManager::Get().AddNativeGameplayTag("UI.HUD.Bench.Locked");
    // Locked is registered but not made visible, so widgets bound to it start out locked, and the
    // first step of BM_TagChange is a real addition.
    Tags->AddVisibleUIGameplayTag(Unlocked);
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
    Viewport->SetViewportSize(FIntPoint(8192, 8192));
    // Half the widgets locked; a grid so that every widget is in view.
    auto* Grid = NewWidget<UGridPanel>(GameInstance);
    for (int32 Index = 0; Index < NumWidgets; ++Index) {
      UCommonUserWidget* Widget = nullptr;
      if (bTagged) {
        auto* Tagged = CreateWidget<UBenchTaggedWidget>(Player);
        // Odd indices get the locked tag: 200 widgets give 100 of each kind. The tag is set before
        // the widget joins the grid.
        Tagged->WidgetGameplayTag = Index % 2 ? Locked : Unlocked;
        Widget = Tagged;
      } else {
        Widget = CreateWidget<UBenchPlainWidget>(Player);
        // Hides the same odd indices that carry the locked tag in the tagged run, so both runs lay
        // out and paint a comparable half.
        if (Index % 2) Widget->SetVisibility(ESlateVisibility::Hidden);
      }
      // Fifty columns per row: index 137 goes to row 2, column 37, and 2000 widgets fill 40 rows.
      Grid->AddChildToGrid(Widget, Index / 50, Index % 50);
    }
    Viewport->AddWidgetForPlayer(Grid, Player);
    Viewport->Tick(1.f / 60.f);
  }
  // Benchmark functions can run several times in one process, so the engine is shut down and
  // collected here instead of being left for the next run.
  ~FHud() {
    Engine->PreExit();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
};

void RunFrames(benchmark::State& State, bool bTagged) {
  const int32 NumWidgets = static_cast<int32>(State.range(0));
  FHud Hud(NumWidgets, bTagged);
  for (auto _ : State) {
    Hud.Viewport->Tick(1.f / 60.f);
    // Uses the frame's draw list, so the compiler cannot treat the result as unused.
    benchmark::DoNotOptimize(Hud.Viewport->GetDrawList().Elements.data());
  }
  State.counters["widgets"] = NumWidgets;
  // The inverted rate is time divided by iterations and by this value. With 200 widgets the value
  // is 2e-7; a frame of 100 microseconds then gives 1e-4 / 2e-7 = 500, which reads as nanoseconds
  // per widget.
  State.counters["per_widget_ns"] = benchmark::Counter(
      static_cast<double>(NumWidgets) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TaggedHudFrame(benchmark::State& State) { RunFrames(State, true); }
void BM_PlainHudFrame(benchmark::State& State) { RunFrames(State, false); }

// Times the tag change alone: the loop never ticks the viewport, so layout and paint are not part
// of the figure.
void BM_TagChange(benchmark::State& State) {
  const int32 NumWidgets = static_cast<int32>(State.range(0));
  FHud Hud(NumWidgets, true);
  bool bAdd = true;
  for (auto _ : State) {
    // Alternates between adding and removing, so each iteration changes the set; adding the same
    // tag repeatedly would measure a change that is already in place.
    if (bAdd) {
      Hud.Tags->AddVisibleUIGameplayTag(Hud.Locked);
    } else {
      Hud.Tags->RemoveVisibleUIGameplayTag(Hud.Locked);
    }
    bAdd = !bAdd;
  }
  State.counters["widgets"] = NumWidgets;
}
}  // namespace

BENCHMARK(BM_TaggedHudFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHudFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagChange)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
