/*
 * Shows a short-lived overlay with the command just issued and the end of its output. Show builds
 * the widgets, StartShowing puts them on the player's viewport and starts a ticker, and
 * UpdateOutput refills the rows as more text arrives for the same record. The ticker fades the
 * overlay and dismisses it when time runs out or its world, viewport or player no longer fits.
 * Dismiss resets everything, so each Show starts from an empty state.
 */
#include "QD_ConsoleExecutionToast.h"

#include "Object/UObjectGlobals.h"
#include <cmath>

#include "QD_ConsoleEditorSettings.h"
#include "QD_ConsoleOutputLabel.h"
#include "QD_ConsoleSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

namespace {
// The engine's own console of the screen hides the toast while it is open.
bool IsEngineConsoleOpen(const UGameViewportSubsystem* Viewport) {
  const UConsole* Console = Viewport ? Viewport->GetViewportConsole() : nullptr;
  return Console && Console->IsOpen();
}

UGameViewportSubsystem* ViewportOf(const ULocalPlayer* Player) {
  return Player ? UGameInstance::GetSubsystem<UGameViewportSubsystem>(Player->GetGameInstance()) : nullptr;
}

bool IsVerbose(EQD_ConsoleOutputLevel Level) {
  return Level == EQD_ConsoleOutputLevel::Verbose || Level == EQD_ConsoleOutputLevel::VeryVerbose;
}

void AppendText(FQD_ConsoleRecord& Record, std::string_view Text, EQD_ConsoleOutputLevel Level, const FString& Category) {
  if (Text.empty()) return;
  FQD_ConsoleOutputMessage Message;
  Message.Text = FString(Text);
  Message.Level = Level;
  Message.Category = Category;
  Record.AppendOutput(Message);
}

UTextBlock* MakeText(UObject* Outer, const FString& Text, FName Typeface, int32 Size, const FLinearColor& Color) {
  auto* Block = NewObject<UTextBlock>(Outer);
  Block->SetText(FText::FromString(Text));
  Block->SetFont(FSlateFontInfo(Typeface, Size));
  Block->SetColorAndOpacity(Color);
  return Block;
}
}  // namespace

FQD_ConsoleExecutionToast::~FQD_ConsoleExecutionToast() { Dismiss(); }

// Read afresh on each tick, so a changed setting also affects a toast already on screen. Zero
// disables the toast, and a non-finite value counts as the maximum.
double FQD_ConsoleExecutionToast::GetDuration() {
  const double Duration = UQD_ConsoleEditorSettings::Get()->CommandFeedbackDuration;
  const double Max = UQD_ConsoleEditorSettings::MaxCommandFeedbackDuration;
  return std::isfinite(Duration) ? std::clamp(Duration, 0.0, Max) : Max;
}

// Drops verbose text and keeps the rest. Text between spans is kept at Log level. Rebuilding
// through AppendOutput gives the copy spans that match its own shorter text, which UpdateOutput
// relies on when it looks up a line's level.
FQD_ConsoleRecord FQD_ConsoleExecutionToast::FilteredCopy(const FQD_ConsoleRecord& Record) {
  FQD_ConsoleRecord Copy;
  const std::string_view Output = Record.Output;
  std::size_t Done = 0;
  for (const FQD_ConsoleOutputSpan& Span : Record.OutputSpans) {
    // Spans are limited to the text that exists: in an output of 10, a span at 8 with length 5
    // covers 8 to 10, and the uncovered 0 to 8 is added first as Log.
    const std::size_t Start = std::min<std::size_t>(std::max(Span.Start, 0), Output.size());
    const std::size_t End = std::min<std::size_t>(Start + std::max(Span.Length, 0), Output.size());
    if (Start > Done) AppendText(Copy, Output.substr(Done, Start - Done), EQD_ConsoleOutputLevel::Log, FString());
    if (!IsVerbose(Span.Level)) AppendText(Copy, Output.substr(Start, End - Start), Span.Level, Span.Category);
    // The maximum stops a span that ends inside an earlier one from moving Done back, which would
    // add text again as a gap.
    Done = std::max(Done, End);
  }
  if (Done < Output.size()) AppendText(Copy, Output.substr(Done), EQD_ConsoleOutputLevel::Log, FString());
  return Copy;
}

void FQD_ConsoleExecutionToast::Show(ULocalPlayer* LocalPlayer, const FString& InRecordId, const FString& CommandText,
                                     const FQD_ConsoleRecord& Record) {
  // Runs before the checks, so the previous toast goes away even when the new one cannot be shown.
  Dismiss();
  UGameViewportSubsystem* Viewport = ViewportOf(LocalPlayer);
  UWorld* PlayerWorld = LocalPlayer ? LocalPlayer->GetWorld() : nullptr;
  if (!::IsValid(LocalPlayer) || !Viewport || !PlayerWorld || PlayerWorld->bIsTearingDown || CommandText.IsEmpty()) {
    return;
  }
  Player = LocalPlayer;
  ViewportClient = Viewport;
  World = PlayerWorld;
  RecordId = InRecordId;

  UOverlay* Overlay = NewObject<UOverlay>(LocalPlayer->GetGameInstance());
  Overlay->SetVisibility(IsEngineConsoleOpen(Viewport) ? ESlateVisibility::Collapsed : ESlateVisibility::HitTestInvisible);
  auto* Size = NewObject<USizeBox>(Overlay);
  Size->SetMaxDesiredWidth(700.f);
  UPanelSlot* Placed = Overlay->AddChild(Size);
  Placed->SetHorizontalAlignment(HAlign_Center);
  Placed->SetVerticalAlignment(VAlign_Bottom);
  Placed->SetPadding(FMargin(24.f, 0.f, 24.f, 24.f));
  auto* Frame = NewObject<UBorder>(Overlay);
  Frame->SetBrushColor(FLinearColor(0.009f, 0.013f, 0.02f, 0.96f));
  Frame->SetPadding(FMargin(16.f, 10.f, 16.f, 10.f));
  Size->SetContent(Frame);
  auto* Column = NewObject<UVerticalBox>(Overlay);
  Frame->SetContent(Column);
  Column->AddChild(MakeText(Overlay, "COMMAND ISSUED", "Regular", 9, FLinearColor(0.63f, 0.70f, 0.78f, 1.f)))
      ->SetPadding(FMargin(0.f, 0.f, 0.f, 4.f));
  auto* CommandBox = NewObject<USizeBox>(Overlay);
  UTextBlock* Command = MakeText(Overlay, CommandText, "Bold", 14, FLinearColor::White);
  Command->SetAutoWrapText(true);
  CommandBox->SetContent(Command);
  Column->AddChild(CommandBox);
  auto* OutputBox = NewObject<USizeBox>(Overlay);
  auto* OutputRows = NewObject<UVerticalBox>(Overlay, FName("ConsoleExecutionToastRows"));
  OutputBox->SetContent(OutputRows);
  Column->AddChild(OutputBox);
  Root = Overlay;
  Rows = OutputRows;

  // With a duration of zero this dismisses the toast and clears RecordId, and the update after it
  // then returns without effect.
  StartShowing();
  UpdateOutput(InRecordId, Record);
}

void FQD_ConsoleExecutionToast::StartShowing() {
  const double Duration = GetDuration();
  if (Duration <= 0.0) {
    Dismiss();
    return;
  }
  // A toast already on screen only gets its time and opacity reset; adding it again would leave
  // two widgets and two tickers.
  if (!bShown) {
    if (UGameViewportSubsystem* Viewport = ViewportOf(Player.Get())) {
      Viewport->AddWidgetForPlayer(Root.Get(), Player.Get(), 9999);
    }
    // The ticker holds a weak pointer so that it does not keep the toast alive. A toast that is
    // gone makes the callback return false, which ends the ticker.
    std::weak_ptr<FQD_ConsoleExecutionToast> Weak = weak_from_this();
    FadeTicker = FTSTicker::GetCoreTicker().AddTicker("ConsoleExecutionToast", 0.f, [Weak](float) {
      const std::shared_ptr<FQD_ConsoleExecutionToast> Toast = Weak.lock();
      return Toast && Toast->TickFade();
    });
  }
  StartTime = UQD_ConsoleSubsystem::GetClockSeconds();
  bShown = true;
  if (UOverlay* Overlay = Root.Get()) Overlay->SetRenderOpacity(1.f);
}

// Besides the objects being alive, the player must still be in the world and viewport where the
// toast was shown. An open engine console also makes it invalid, so the next tick dismisses it.
bool FQD_ConsoleExecutionToast::IsValid() const {
  const ULocalPlayer* LocalPlayer = Player.Get();
  const UWorld* ShownWorld = World.Get();
  const UGameViewportSubsystem* Viewport = Cast<UGameViewportSubsystem>(ViewportClient.Get());
  return Root.Get() && LocalPlayer && ShownWorld && Viewport && !ShownWorld->bIsTearingDown &&
         LocalPlayer->GetWorld() == ShownWorld && ViewportOf(LocalPlayer) == Viewport && !IsEngineConsoleOpen(Viewport);
}

bool FQD_ConsoleExecutionToast::TickFade() {
  if (!IsValid()) {
    FadeTicker.Reset();  // returning false removes it
    Dismiss();
    return false;
  }
  if (!bShown) return false;
  const double Duration = GetDuration();
  const double Elapsed = UQD_ConsoleSubsystem::GetClockSeconds() - StartTime;
  if (Duration <= 0.0 || Elapsed >= Duration) {
    // Cleared first so that Dismiss does not remove the ticker whose callback is running.
    FadeTicker.Reset();
    Dismiss();
    return false;
  }
  // Opaque for the first three quarters, then a linear fade. With a duration of 4, 3 seconds
  // elapsed gives 1, and 3.5 gives 0.5.
  const float Opacity = static_cast<float>(std::clamp((Duration - Elapsed) * 4.0 / Duration, 0.0, 1.0));
  if (UOverlay* Overlay = Root.Get(); Overlay && Overlay->GetRenderOpacity() != Opacity) Overlay->SetRenderOpacity(Opacity);
  return true;
}

void FQD_ConsoleExecutionToast::UpdateOutput(const FString& InRecordId, const FQD_ConsoleRecord& Record) {
  UVerticalBox* OutputRows = Rows.Get();
  // Output that belongs to another record, or arrives after Dismiss, is ignored.
  if (!RecordId || !QD::Ascii::Equals(*RecordId, InRecordId) || !OutputRows) return;
  const FQD_ConsoleRecord Filtered = FilteredCopy(Record);
  std::string_view Trimmed = Filtered.Output;
  while (!Trimmed.empty() && std::isspace(static_cast<unsigned char>(Trimmed.back()))) Trimmed.remove_suffix(1);
  if (Trimmed.empty()) return;
  // Unchanged text leaves the rows alone; this also holds when only verbose output or trailing
  // space was added.
  if (LastOutput && *LastOutput == Trimmed) return;
  LastOutput = FString(Trimmed);

  // Only the tail is shown, measured in bytes, so the newest output stays visible.
  const std::size_t WindowStart = Trimmed.size() > MaxOutputCharacters ? Trimmed.size() - MaxOutputCharacters : 0;
  // Keep the window on a character boundary.
  std::size_t Start = WindowStart;
  while (Start < Trimmed.size() && (static_cast<unsigned char>(Trimmed[Start]) & 0xC0) == 0x80) ++Start;
  // Pairs each line with its byte offset. Trimmed is a prefix of Filtered.Output, so the offset is
  // valid for the span lookup below. The views point into Filtered, which must outlive this list.
  TArray<std::pair<std::size_t, std::string_view>> Lines;
  std::size_t LineStart = Start;
  // Runs one step past the last byte so the final line, which has no newline, is added too: "a\nb"
  // gives offset 0 with "a" and offset 2 with "b".
  for (std::size_t I = Start; I <= Trimmed.size(); ++I) {
    if (I == Trimmed.size() || Trimmed[I] == '\n') {
      Lines.emplace_back(LineStart, Trimmed.substr(LineStart, I - LineStart));
      LineStart = I + 1;
    }
  }
  OutputRows->ClearChildren();
  UObject* Outer = Root.Get();
  if (WindowStart > 0 || Num(Lines) > MaxOutputLines) {
    OutputRows->AddChild(MakeText(Outer, "...", "Regular", 11, FQD_ConsoleRichText::LevelColor(EQD_ConsoleOutputLevel::Log)));
  }
  // Keeps the last lines: with 12 lines and a limit of 8, it starts at index 4.
  const std::size_t First = Lines.size() > MaxOutputLines ? Lines.size() - MaxOutputLines : 0;
  for (std::size_t I = First; I < Lines.size(); ++I) {
    FQD_ConsoleOutputMessage Line;
    for (const char C : Lines[I].second) {
      // Removes the carriage return that a CRLF line break leaves behind.
      if (C != '\r') Line.Text += C;
    }
    // The span at the first byte decides the colour of the whole line. If none is found, the
    // message keeps its default level and category.
    if (const FQD_ConsoleOutputSpan* Span = Filtered.FindSpanAt(static_cast<int64>(Lines[I].first))) {
      Line.Level = Span->Level;
      Line.Category = Span->Category;
    }
    OutputRows->AddChild(FQD_ConsoleRichText::MakeOutputText(Outer, Line, true))->SetPadding(FMargin(0.f, 2.f, 0.f, 0.f));
  }
  OutputRows->SetVisibility(ESlateVisibility::HitTestInvisible);
}

// May be called at any time and repeatedly, since each step checks whether there is something to
// undo. The widget must be removed before Root is cleared, because the viewport finds it by that
// pointer.
void FQD_ConsoleExecutionToast::Dismiss() {
  if (FadeTicker.IsValid()) {
    FTSTicker::GetCoreTicker().RemoveTicker(FadeTicker);
    FadeTicker.Reset();
  }
  if (bShown) {
    // Uses the viewport remembered by Show, so the widget can be removed even if the player is
    // already gone.
    if (UGameViewportSubsystem* Viewport = Cast<UGameViewportSubsystem>(ViewportClient.Get())) {
      Viewport->RemoveWidget(Root.Get());
    }
  }
  bShown = false;
  RecordId.reset();
  LastOutput.reset();
  Rows = nullptr;
  Root = nullptr;
  Player = nullptr;
  ViewportClient = nullptr;
  World = nullptr;
}
