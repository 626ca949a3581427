// Cost of one frame of the screen: laying out and painting 2,000 widgets (two scroll boxes of
// rows side by side, each row a border around a horizontal box of a text block, an image, a progress bar and a
// button with a label), reported in microseconds per frame.

#include <benchmark/benchmark.h>

#include "Object/UObjectGlobals.h"
#include "UI/Button.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/Engine.h"
#include "World/GameInstance.h"

static void LayoutAndPaintTwoThousandWidgets(benchmark::State& State) {
  FinalizeRegisteredTypes();
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage(), FName("WidgetBenchEngine"));
  Engine->Init();
  UGameInstance* GameInstance = Engine->CreateGameInstance();
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  auto* Columns = NewWidget<UHorizontalBox>(GameInstance, FName("Columns"));
  UScrollBox* Scrolls[2] = {NewWidget<UScrollBox>(GameInstance, FName("Left")), NewWidget<UScrollBox>(GameInstance, FName("Right"))};
  for (UScrollBox* Scroll : Scrolls) Columns->AddChildToHorizontalBox(Scroll)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  int32 Widgets = 3;
  // 7 widgets a row: border, box, text, image, bar, button, label.
  for (int32 Row = 0; Widgets + 7 <= 2000; ++Row) {
    auto* Frame = NewWidget<UBorder>(GameInstance);
    auto* Box = NewWidget<UHorizontalBox>(GameInstance);
    auto* Text = NewWidget<UTextBlock>(GameInstance);
    Text->SetText(FText::FromString(FString::Printf("Row %d: a line of text that wraps when the row is narrow", Row)));
    Text->SetAutoWrapText(true);
    auto* Icon = NewWidget<UImage>(GameInstance);
    auto* Bar = NewWidget<UProgressBar>(GameInstance);
    Bar->SetPercent(static_cast<float>(Row % 100) / 100.f);
    auto* Button = NewWidget<UButton>(GameInstance);
    auto* Label = NewWidget<UTextBlock>(GameInstance);
    Label->SetText(FText::FromString("Open"));
    Button->SetContent(Label);
    Box->AddChildToHorizontalBox(Icon);
    Box->AddChildToHorizontalBox(Text)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
    Box->AddChildToHorizontalBox(Bar)->SetVerticalAlignment(VAlign_Center);
    Box->AddChildToHorizontalBox(Button);
    Frame->SetContent(Box);
    Scrolls[Row % 2]->AddChild(Frame);
    Widgets += 7;
  }
  Viewport->AddWidget(Columns);
  // Every row is in view, so every widget is laid out and painted.
  Viewport->SetViewportSize(FIntPoint(3840, 8192));
  int64 Elements = 0;
  for (auto _ : State) {
    const FWidgetDrawList& List = Viewport->LayoutAndPaint();
    Elements = Num(List.Elements);
    benchmark::DoNotOptimize(List.Elements.data());
  }
  State.counters["widgets"] = Widgets;
  State.counters["elements"] = static_cast<double>(Elements);
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(LayoutAndPaintTwoThousandWidgets)->Unit(benchmark::kMicrosecond);
