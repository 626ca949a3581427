#include "QD_ConsoleView.h"

#include <cmath>

#include "Object/UObjectGlobals.h"
#include "Object/Reflection.h"
#include "QD_ConsoleCommands.h"
#include "QD_ConsoleOutputLabel.h"
#include "QD_ConsoleStateWidget.h"
#include "QD_ConsoleSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_STRUCT(FQD_ConsoleCommonCommand, QDDeveloperConsole) {
  QD_PROPERTY(R, Id, CPF_BlueprintVisible);
  QD_PROPERTY(R, Label, CPF_BlueprintVisible);
  QD_PROPERTY(R, Command, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_ConsoleInput, QDDeveloperConsole) { QD_PROPERTY(R, Console, CPF_None); }
QD_IMPLEMENT_CLASS(UQD_ConsoleResizeGrip, QDDeveloperConsole) { QD_PROPERTY(R, Console, CPF_None); }
QD_IMPLEMENT_CLASS(UQD_ConsoleReorderGrip, QDDeveloperConsole) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleView, QDDeveloperConsole) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, Console, CPF_None);
  QD_PROPERTY(R, SuggestionRegion, CPF_None);
  QD_PROPERTY(R, HistoryRegion, CPF_None);
}
// Registered when the console first asks for them, as script classes are.
QD_IMPLEMENT_RUNTIME_CLASS(UDeveloperConsoleView, Angelscript) {}
QD_IMPLEMENT_RUNTIME_CLASS(UDeveloperConsoleInputLayer, Angelscript) {}

// ---- Common commands ------------------------------------------------------------------------------

const TArray<FQD_ConsoleCommonCommand>& GetCommonCommandTable() {
  static const TArray<FQD_ConsoleCommonCommand> Table = [] {
    struct FRow {
      const char* Id;
      const char* Label;
      const char* Command;
      const char* Key;
    };
    static constexpr FRow Rows[] = {
        {"Tools", "Get and equip tools", "equiploot dev", "T"},
        {"Stamina", "Infinite stamina for all players", "EnableInfiniteStaminaForAllPlayers", "I"},
        {"Unstuck", "Help, I'm stuck", "ConsoleMenuUnstuck", "U"},
        {"FreeBuilding", "Free building and crafting", "ks.Construction.Free true", "B"},
        {"God", "Toggle God mode", "god", "G"},
        {"Revive", "Restore life / revive", "revive", "R"},
        {"Respawn", "Respawn at base", "respawntobase", "P"},
        {"Teleport", "Teleport to where I'm looking", "teleport", "J"},
        {"FastTime", "Time: 10x", "ConsoleMenuTimeScale 10", "K"},
        {"NormalTime", "Time: normal", "ConsoleMenuTimeScale 1", "N"},
        {"HUD", "HUD visibility overlay", "ConsoleMenuHUD", "W"},
    };
    TArray<FQD_ConsoleCommonCommand> Out;
    for (const FRow& Row : Rows) Out.push_back({FName(Row.Id), Row.Label, Row.Command, FKey(FName(Row.Key))});
    return Out;
  }();
  return Table;
}

// ---- Shortcuts ------------------------------------------------------------------------------------

namespace {
bool Matches(const FKeyEvent& Event, const FInputChord& Chord) {
  // The toolkit's key events carry no Command modifier.
  return Chord.Key.IsValid() && Event.Key == Chord.Key && Event.bShift == Chord.bShift && Event.bCtrl == Chord.bCtrl &&
         Event.bAlt == Chord.bAlt && !Chord.bCmd;
}

bool Matches(const FKeyEvent& Event, const std::shared_ptr<FUICommandInfo>& Command) {
  if (!Command) return false;
  const std::shared_ptr<const FInputChord> Chord = Command->GetActiveChord(EMultipleKeyBindingIndex::Primary);
  return Chord && Matches(Event, *Chord);
}

FString ChordText(const std::shared_ptr<FUICommandInfo>& Command) {
  if (!Command) return FString();
  const std::shared_ptr<const FInputChord> Chord = Command->GetActiveChord(EMultipleKeyBindingIndex::Primary);
  return Chord && Chord->IsValidChord() ? Chord->GetInputText().ToString() : FString();
}

std::shared_ptr<FUICommandInfo> ToggleCommand(EQD_ConsoleUIToggle Toggle) {
  const auto Commands = FQD_ConsoleCommands::Get();
  const std::size_t Index = static_cast<std::size_t>(Toggle);
  return Commands && Index < Commands->UIToggles.size() ? Commands->UIToggles[Index] : nullptr;
}
}  // namespace

FString UQD_ConsoleView::GetCommonShortcut(FName Id) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands) return FString();
  const auto It = Commands->CommonCommands.find(Id);
  return It == Commands->CommonCommands.end() ? FString() : ChordText(It->second);
}

FString UQD_ConsoleView::GetFavouriteShortcut(int32 SlotIndex) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands || SlotIndex < 0 || SlotIndex >= Num(Commands->FavouriteSlots)) return FString();
  return ChordText(Commands->FavouriteSlots[static_cast<std::size_t>(SlotIndex)]);
}

FString UQD_ConsoleView::GetUIToggleLabel(EQD_ConsoleUIToggle Toggle) {
  const auto Command = ToggleCommand(Toggle);
  return Command ? Command->GetLabel().ToString() : FString();
}

FString UQD_ConsoleView::GetUIToggleShortcut(EQD_ConsoleUIToggle Toggle) { return ChordText(ToggleCommand(Toggle)); }

FLinearColor UQD_ConsoleView::GetOutputColor(EQD_ConsoleOutputLevel Level) { return FQD_ConsoleRichText::LevelColor(Level); }

FQD_ConsoleOutputMessage UQD_ConsoleView::GetRecordOutput(const FQD_ConsoleRecord& Record, int32 Offset, int32 Length) {
  FQD_ConsoleOutputMessage Message;
  const std::size_t Size = Record.Output.size();
  const std::size_t Start = std::min<std::size_t>(static_cast<std::size_t>(std::max(Offset, 0)), Size);
  const std::size_t Count = std::min<std::size_t>(static_cast<std::size_t>(std::max(Length, 0)), Size - Start);
  for (const char C : std::string_view(Record.Output).substr(Start, Count)) {
    if (C != '\r') Message.Text += C;
  }
  if (const FQD_ConsoleOutputSpan* Span = Record.FindSpanAt(Offset)) {
    Message.Level = Span->Level;
    Message.Category = Span->Category;
  }
  return Message;
}

bool UQD_ConsoleView::IsConsoleShortcut(const FKeyEvent& Event) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands) return false;
  if (UQD_ConsoleEditorSettings::Get()->bOverrideDefaultConsole && Event.Key == EKeys::Tilde &&
      !Event.bShift && !Event.bCtrl && !Event.bAlt) {
    return true;
  }
  return Matches(Event, Commands->ToggleConsole);
}

EQD_ConsoleUIToggle UQD_ConsoleView::MatchUIToggleShortcut(const FKeyEvent& Event) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands) return EQD_ConsoleUIToggle::None;
  for (std::size_t I = 0; I < Commands->UIToggles.size(); ++I) {
    if (Matches(Event, Commands->UIToggles[I])) return static_cast<EQD_ConsoleUIToggle>(I);
  }
  return EQD_ConsoleUIToggle::None;
}

bool UQD_ConsoleView::MatchCommandShortcut(const FKeyEvent& Event, const UQD_ConsoleSubsystem* InConsole,
                                           FString& OutCommand) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands || !InConsole || !InConsole->bVisible) return false;
  if (InConsole->bFavourites) {
    for (std::size_t I = 0; I < Commands->FavouriteSlots.size() && I < InConsole->Favourites.size(); ++I) {
      if (Matches(Event, Commands->FavouriteSlots[I]) && !InConsole->Favourites[I].TrimStartAndEnd().IsEmpty()) {
        OutCommand = InConsole->Favourites[I];
        return true;
      }
    }
  }
  if (InConsole->bCommon) {
    for (const FQD_ConsoleCommonCommand& Common : GetCommonCommandTable()) {
      const auto It = Commands->CommonCommands.find(Common.Id);
      if (It != Commands->CommonCommands.end() && Matches(Event, It->second)) {
        OutCommand = Common.Command;
        return true;
      }
    }
  }
  return false;
}

// ---- View -------------------------------------------------------------------------------------------

UQD_ConsoleView::UQD_ConsoleView() { bIsFocusable = true; }

void UQD_ConsoleView::BuildWidgetTree() {
  auto* Screen = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleScreen");
  WidgetTree->RootWidget = Screen;
  PanelBox = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), "ConsolePanel");
  Screen->AddChild(PanelBox);
  Background = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), "ConsoleBackground");
  Background->SetPadding(FMargin(10.f, 6.f));
  PanelBox->SetContent(Background);
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleColumn");
  Background->SetContent(Column);
  StateSummary = WidgetTree->ConstructWidget<UQD_ConsoleStateWidget>(UQD_ConsoleStateWidget::StaticClass(), "ConsoleStates");
  Column->AddChild(StateSummary);
  OutputRows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleOutput");
  Column->AddChild(OutputRows)->SetPadding(FMargin(0.f, 4.f));
  HintText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), "ConsoleHint");
  HintText->SetFont(FSlateFontInfo(FName("Regular"), 11));
  Column->AddChild(HintText);
  InputLine = WidgetTree->ConstructWidget<UQD_ConsoleInput>(UQD_ConsoleInput::StaticClass(), "ConsoleInput");
  Column->AddChild(InputLine);
  ResizeGrip = WidgetTree->ConstructWidget<UQD_ConsoleResizeGrip>(UQD_ConsoleResizeGrip::StaticClass(), "ConsoleResizeGrip");
  Column->AddChild(ResizeGrip);
  SetDesiredFocusWidget(InputLine);
}

void UQD_ConsoleView::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  if (!Console) return;
  if (InputLine) InputLine->BindConsole(Console);
  if (ResizeGrip) ResizeGrip->BindConsole(Console);
  if (PanelBox) PanelBox->SetHeightOverride(Console->PanelHeight);
  if (Background) Background->SetBrushColor(FLinearColor(0.02f, 0.03f, 0.045f, Console->BackgroundOpacity));
  if (HintText) {
    HintText->SetText(FText::FromString(Console->Hint));
    HintText->SetColorAndOpacity(Console->bHintError ? GetOutputColor(EQD_ConsoleOutputLevel::Error)
                                                     : GetOutputColor(EQD_ConsoleOutputLevel::Verbose));
  }
  if (StateSummary) StateSummary->UpdateSummary(Console, MyGeometry.Size.X, 96.f, 1.f);
  RefreshOutput();
}

void UQD_ConsoleView::RefreshOutput() {
  if (!OutputRows || ShownLogRevision == Console->LogRevision) return;
  ShownLogRevision = Console->LogRevision;
  OutputRows->ClearChildren();
  const TArray<FQD_ConsoleOutputMessage>& Log = Console->ConsoleLog;
  const std::size_t First = Log.size() > MaxOutputRows ? Log.size() - MaxOutputRows : 0;
  for (std::size_t I = First; I < Log.size(); ++I) {
    FQD_ConsoleOutputMessage Line = Log[I];
    while (!Line.Text.empty() && (Line.Text.back() == '\n' || Line.Text.back() == '\r')) Line.Text.pop_back();
    auto* Label = NewObject<UQD_ConsoleOutputLabel>(this);
    Label->SetContent(Line, true);
    OutputRows->AddChild(Label);
  }
}

bool UQD_ConsoleView::PreviewKeyDown(const FKeyEvent& Event) {
  if (!Console || !Console->bVisible) return false;
  if (IsConsoleShortcut(Event)) {
    // A held shortcut closes once.
    if (!Event.bRepeat) Console->Close();
    return true;
  }
  if (const EQD_ConsoleUIToggle Toggle = MatchUIToggleShortcut(Event); Toggle != EQD_ConsoleUIToggle::None) {
    if (InputLine) InputLine->bSuppressNextCharacter = true;
    if (!Event.bRepeat) ToggleUI(Toggle);
    return true;
  }
  FString Command;
  if (MatchCommandShortcut(Event, Console, Command)) {
    if (InputLine) InputLine->bSuppressNextCharacter = true;
    if (!Event.bRepeat) Console->Execute(Command, "Console", false);
    return true;
  }
  return Console->HandleInputKey(Event);
}

void UQD_ConsoleView::ToggleUI(EQD_ConsoleUIToggle Toggle) {
  if (!Console) return;
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  Console->SetPanelVisible(Toggle, !Settings->GetToggle(Toggle));
}

FReply UQD_ConsoleView::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (Console && Console->bVisible) {
    // Keys that reach the panel never reach the game.
    PreviewKeyDown(Event);
    return FReply::Handled();
  }
  return Super::NativeOnKeyDown(Geometry, Event);
}

FReply UQD_ConsoleView::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (!Console || !Console->bVisible) return Super::NativeOnMouseButtonDown(Geometry, Event);
  if (UGameViewportSubsystem* Viewport = GetViewport(); Viewport && InputLine) Viewport->SetKeyboardFocus(InputLine);
  return FReply::Handled();
}

FReply UQD_ConsoleView::NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) {
  if (!Console) return Super::NativeOnMouseWheel(Geometry, WheelDelta);
  auto Scroll = [&](int32& Offset, int32 Count, int32 Page) {
    const int32 Lines = static_cast<int32>(std::floor(WheelDelta * 3.f + 0.5f));
    int32 Next = std::min(Offset - Lines, std::max(0, Count - Page));
    Offset = Next < 1 ? 0 : Next;
  };
  if (SuggestionRegion && SuggestionRegion->IsHovered()) {
    Scroll(Console->SuggestionOffset, Console->GetSuggestionCount(), Console->SuggestionPageSize);
    return FReply::Handled();
  }
  if (HistoryRegion && HistoryRegion->IsHovered()) {
    Scroll(Console->HistoryOffset, Console->HistoryLineCount, Console->HistoryPageSize);
    return FReply::Handled();
  }
  return Super::NativeOnMouseWheel(Geometry, WheelDelta);
}

// ---- Input line -------------------------------------------------------------------------------------

UQD_ConsoleInput::UQD_ConsoleInput() {
  Font = FSlateFontInfo(FName("Bold"), 16);
  ColorAndOpacity = FLinearColor::White;
  OnTextChanged.AddUObject(this, &UQD_ConsoleInput::HandleTextChanged);
}

void UQD_ConsoleInput::BindConsole(UQD_ConsoleSubsystem* InConsole) {
  Console = InConsole;
  if (!Console) return;
  if (bNeedsTextSync || GetText().ToString() != Console->Input) {
    bNeedsTextSync = false;
    SetTextFromConsole(Console->Input, Console->InputCaret);
  }
}

void UQD_ConsoleInput::SetTextFromConsole(const FString& Text, int32 Caret) {
  SetText(FText::FromString(Text));
  MoveCursor(std::clamp(Caret, 0, Text.Len()), false);
}

void UQD_ConsoleInput::HandleTextChanged(const FText&) { ReportChange(); }

void UQD_ConsoleInput::ReportChange() {
  if (Console) Console->HandleInputTextChanged(GetText().ToString(), GetCursorPosition());
}

FReply UQD_ConsoleInput::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  bSuppressNextCharacter = false;
  auto* View = Cast<UQD_ConsoleView>(GetOuter() ? GetOuter()->GetOuter() : nullptr);
  for (UObject* Outer = GetOuter(); Outer && !View; Outer = Outer->GetOuter()) View = Cast<UQD_ConsoleView>(Outer);
  if (View && View->PreviewKeyDown(Event)) {
    // The console may have changed the text; show it at once.
    if (Console && Console->bVisible && GetText().ToString() != Console->Input) {
      SetTextFromConsole(Console->Input, Console->InputCaret);
    }
    return FReply::Handled();
  }
  const int32 Before = GetCursorPosition();
  const FReply Reply = Super::NativeOnKeyDown(Geometry, Event);
  // Caret moves are reported too.
  if (GetCursorPosition() != Before) ReportChange();
  return Reply;
}

FReply UQD_ConsoleInput::NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) {
  if (bSuppressNextCharacter || Character == 8 || Character == 127) {
    bSuppressNextCharacter = false;
    return FReply::Handled();
  }
  return Super::NativeOnKeyChar(Geometry, Character);
}

// ---- Grips ------------------------------------------------------------------------------------------

UQD_ConsoleResizeGrip::UQD_ConsoleResizeGrip() {
  BrushColor = FLinearColor(0.18f, 0.24f, 0.3f, 1.f);
  SetPadding(FMargin(0.f, 2.f));
  Visibility = ESlateVisibility::Visible;
}

FReply UQD_ConsoleResizeGrip::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (Event.EffectingButton != FKey("LeftMouseButton") || !IsValid(Console)) return FReply::Unhandled();
  StartY = Event.ScreenPosition.Y;
  StartHeight = Console->PanelHeight;
  Console->bResizing = true;
  bCaptured = true;
  return FReply::Handled();
}

void UQD_ConsoleResizeGrip::DragTo(double ScreenY) {
  if (!bCaptured || !IsValid(Console)) return;
  // Dragging up (a smaller Y) makes the panel taller.
  const double Scale = 1.0;
  Console->PanelHeight = static_cast<float>(std::clamp(StartHeight + (StartY - ScreenY) / Scale,
                                                       static_cast<double>(UQD_ConsoleEditorSettings::MinPanelHeight),
                                                       static_cast<double>(UQD_ConsoleEditorSettings::MaxPanelHeight)));
}

FReply UQD_ConsoleResizeGrip::NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (!bCaptured) return FReply::Unhandled();
  DragTo(Event.ScreenPosition.Y);
  bCaptured = false;
  if (IsValid(Console)) Console->EndResize();
  return FReply::Handled();
}

void UQD_ConsoleReorderGrip::SetRow(FName InList, TOptional<int32> InIndex, const FString& InLabel) {
  List = InList;
  Index = InIndex;
  Label = InLabel;
}

bool UQD_ConsoleReorderGrip::AcceptDrop(const UQD_ConsoleReorderGrip& Source) {
  if (!Index || !Source.Index || List.IsNone() || Source.List != List || *Source.Index == *Index) return false;
  PendingDrop = FPendingDrop{*Source.Index, Source.Label};
  return true;
}

int32 UQD_ConsoleReorderGrip::TakeDrop(const TArray<FString>& Rows) {
  if (!PendingDrop) return -1;
  const FPendingDrop Drop = *PendingDrop;
  PendingDrop.reset();
  if (Drop.Index < 0 || Drop.Index >= Num(Rows) || Rows[static_cast<std::size_t>(Drop.Index)] != Drop.Label) return -1;
  return Drop.Index;
}
