/*
 * Draws the console panel and turns keys, clicks and wheel turns into calls on the console
 * subsystem. BuildWidgetTree creates the fixed widgets; NativeTick then pulls the state out of
 * Console each frame, and the Refresh methods rebuild rows when their key or revision has changed.
 * A key pressed in the input line goes to PreviewKeyDown on the view first, and text flows both
 * ways between the line and Console->Input. The scroll bars and the resize grip write straight to
 * fields of Console, which later ticks read back.
 */
#include "QD_ConsoleView.h"

#include <cmath>
#include <limits>

#include "Core/PluginManager.h"
#include "Object/UObjectGlobals.h"
#include "Object/Reflection.h"
#include "QD_ConsoleCommandLabel.h"
#include "QD_ConsoleCommands.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleOutputLabel.h"
#include "QD_ConsoleStateWidget.h"
#include "QD_ConsoleSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/TextBlock.h"
#include "UI/UserWidget.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"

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
  // Bound by name, as the anchor and the button ask for them.
  QD_FUNCTION(R, CreatePreferencesContent, FUNC_Native);
  QD_FUNCTION(R, HandlePreferencesClicked, FUNC_Native);
  QD_PROPERTY(R, Console, CPF_None);
  QD_PROPERTY(R, SuggestionRegion, CPF_None);
  QD_PROPERTY(R, HistoryRegion, CPF_None);
}
QD_IMPLEMENT_CLASS(UQD_ConsolePreferences, QDDeveloperConsole) {}
// Registered when the console first asks for them, as script classes are.
QD_IMPLEMENT_RUNTIME_CLASS(UDeveloperConsoleView, Angelscript) {}
QD_IMPLEMENT_RUNTIME_CLASS(UDeveloperConsoleInputLayer, Angelscript) {}

// ---- Common commands ------------------------------------------------------------------------------

const TArray<FQD_ConsoleCommonCommand>& GetCommonCommandTable() {
  // Built on the first call and then shared, so references to it stay valid while the program
  // runs. The order of the rows is also their order in the side panel and the order in which
  // MatchCommandShortcut tries them.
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
    // The Id is the key under which FQD_ConsoleCommands::CommonCommands is searched. A row whose
    // Id isn't found there is still listed and can be clicked, but has no shortcut.
    for (const FRow& Row : Rows) Out.push_back({FName(Row.Id), Row.Label, Row.Command, FKey(FName(Row.Key))});
    return Out;
  }();
  return Table;
}

// ---- Shortcuts ------------------------------------------------------------------------------------

namespace {
// Shift, Ctrl and Alt must match exactly, so a chord of Ctrl+T is not met by Ctrl+Shift+T. A chord
// that asks for Command matches nothing.
bool Matches(const FKeyEvent& Event, const FInputChord& Chord) {
  // The toolkit's key events carry no Command modifier.
  return Chord.Key.IsValid() && Event.Key == Chord.Key && Event.bShift == Chord.bShift && Event.bCtrl == Chord.bCtrl &&
         Event.bAlt == Chord.bAlt && !Chord.bCmd;
}

// Only the primary chord counts, here and in ChordText, so the shortcut shown is the one that
// works. A missing command or chord matches nothing.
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

// The enumerator's value is the index into UIToggles, and MatchUIToggleShortcut turns an index
// back into an enumerator the same way, so the order of that array must follow the enum. Null
// comes back when commands are not registered or the value is out of range; the callers here
// accept that.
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

// SlotIndex counts from zero and is the same index as in Console->Favourites. A favourite beyond
// the last slot has no shortcut and gives an empty string.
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

// Both brushes are built once and handed out by reference, so callers may keep a pointer to them.
// They carry just the file path as a resource name; no image is read here.
const FSlateBrush& UQD_ConsoleView::GetOriginBrush(EQD_ConsoleOrigin Origin) {
  struct FBrushes {
    FSlateBrush Project;
    FSlateBrush Unreal;
  };
  static const FBrushes Brushes = [] {
    const std::shared_ptr<IPlugin> Plugin = IPluginManager::Get().FindPlugin("QDDeveloperConsole");
    const FString Folder = (Plugin ? Plugin->GetBaseDir() : FString()) + "/Resources/Icons/";
    const auto Icon = [&Folder](const char* File) {
      FSlateBrush Brush;
      Brush.ImageSize = FVector2D(64.0, 64.0);
      Brush.TintColor = FLinearColor::White;
      Brush.DrawAs = ESlateBrushDrawType::Image;
      Brush.ResourceName = FName(Folder + File);
      return Brush;
    };
    return FBrushes{Icon("Tarnwick.png"), Icon("Unreal.png")};
  }();
  return Origin == EQD_ConsoleOrigin::Project ? Brushes.Project : Brushes.Unreal;
}

// Copies a byte range of a record's output and gives it the level and category of the span at
// Offset. Just one span is looked up, so a range that crosses into the next one takes the first
// one's level throughout.
FQD_ConsoleOutputMessage UQD_ConsoleView::GetRecordOutput(const FQD_ConsoleRecord& Record, int32 Offset, int32 Length) {
  FQD_ConsoleOutputMessage Message;
  const std::size_t Size = Record.Output.size();
  const std::size_t Start = std::min<std::size_t>(static_cast<std::size_t>(std::max(Offset, 0)), Size);
  // Both ends are clamped to the text: with 10 bytes, Offset 8 and Length 5 give Start 8 and Count
  // 2. An offset past the end gives an empty message.
  const std::size_t Count = std::min<std::size_t>(static_cast<std::size_t>(std::max(Length, 0)), Size - Start);
  for (const char C : std::string_view(Record.Output).substr(Start, Count)) {
    // Drops the carriage return of CR LF line ends, leaving the newline to break the line.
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
  // When the override setting is on, the bare tilde key counts besides the configured chord. With
  // a modifier held it falls through to the ordinary comparison.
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

// Finds the command behind a shortcut. A panel's shortcuts work only while that panel is switched
// on, and favourites are tried before common commands, so a favourite wins when both use one
// chord. OutCommand is written only when the result is true.
bool UQD_ConsoleView::MatchCommandShortcut(const FKeyEvent& Event, const UQD_ConsoleSubsystem* InConsole,
                                           FString& OutCommand) {
  const auto Commands = FQD_ConsoleCommands::Get();
  if (!Commands || !InConsole || !InConsole->bVisible) return false;
  if (InConsole->bFavourites) {
    for (std::size_t I = 0; I < Commands->FavouriteSlots.size() && I < InConsole->Favourites.size(); ++I) {
      // A blank favourite does not use up its chord: the search goes on and may still find a
      // common command.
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

namespace {
UTextBlock* MakeHeading(UWidgetTree* Tree, const char* Name, const char* Text) {
  auto* Heading = Tree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), Name);
  Heading->SetText(FText::FromString(Text));
  Heading->SetFont(FSlateFontInfo(FName("Bold"), QD_ConsoleStyle::TextSize));
  Heading->SetColorAndOpacity(FLinearColor(0.63f, 0.70f, 0.78f, 1.f));
  return Heading;
}
}  // namespace

// Builds the fixed frame: a size box for the panel height, the background, and a row with the side
// column on the left and the main column on the right. The widgets stored in members are the ones
// that NativeTick and the Refresh methods fill in later; suggestion, output and side panel rows
// are not made here.
void UQD_ConsoleView::BuildWidgetTree() {
  auto* Screen = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleScreen");
  WidgetTree->RootWidget = Screen;
  PanelBox = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), "ConsolePanel");
  Screen->AddChild(PanelBox);
  Background = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), "ConsoleBackground");
  Background->SetPadding(FMargin(10.f, 6.f));
  PanelBox->SetContent(Background);
  auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "ConsoleRow");
  Background->SetContent(Row);

  SideColumn = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), "ConsoleSidePanels");
  SideColumn->SetWidthOverride(SideColumnWidth);
  Row->AddChildToHorizontalBox(SideColumn)->SetPadding(FMargin(0.f, 0.f, 10.f, 0.f));
  auto* Side = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleSideColumn");
  SideColumn->SetContent(Side);
  // Puts the heading in as child 0 of the section, which is why clearing the common, favourite and
  // group rows starts at child 1.
  const auto AddSection = [&](const char* Name, const char* Heading) {
    auto* Section = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), Name);
    Section->AddChild(MakeHeading(WidgetTree, (FString(Name) + "Heading").c_str(), Heading));
    Side->AddChild(Section)->SetPadding(FMargin(0.f, 0.f, 0.f, 6.f));
    return Section;
  };
  CommonRows = AddSection("ConsoleCommon", "COMMON COMMANDS");
  FavouriteRows = AddSection("ConsoleFavourites", "FAVOURITES");
  GroupRows = AddSection("ConsoleGroups", "GROUPS");
  // The history rows share a horizontal box with their scroll bar, so the section lies two parents
  // above HistoryRows. RefreshSidePanels climbs the same two steps to hide it, so a further
  // wrapper here needs a change there.
  auto* HistorySection = AddSection("ConsoleHistorySection", "HISTORY");
  auto* HistoryBox = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "ConsoleHistoryBox");
  HistorySection->AddChild(HistoryBox);
  HistoryRows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleHistory");
  HistoryBox->AddChildToHorizontalBox(HistoryRows)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  HistoryScroll = WidgetTree->ConstructWidget<UQD_ConsoleSuggestionScroll>(UQD_ConsoleSuggestionScroll::StaticClass(), "ConsoleHistoryScroll");
  HistoryBox->AddChild(HistoryScroll);
  HistoryRegion = HistoryRows;

  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleColumn");
  Row->AddChildToHorizontalBox(Column)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  Toolbar = WidgetTree->ConstructWidget<UWrapBox>(UWrapBox::StaticClass(), "ConsoleToolbar");
  Column->AddChild(Toolbar)->SetPadding(FMargin(0.f, 0.f, 0.f, 4.f));
  // One button per panel. Widget name and caption both come from the enum entry's reflected name,
  // so renaming an entry changes what the user reads.
  for (const EQD_ConsoleUIToggle Toggle : {EQD_ConsoleUIToggle::History, EQD_ConsoleUIToggle::Log, EQD_ConsoleUIToggle::Common,
                                           EQD_ConsoleUIToggle::Favourites, EQD_ConsoleUIToggle::Groups,
                                           EQD_ConsoleUIToggle::StateSummary}) {
    auto* Button = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(),
                                                        FName("ConsoleToolbar" + FString(StaticEnum<EQD_ConsoleUIToggle>()->GetNameStringByValue(static_cast<int64>(Toggle)))));
    Button->ContentPadding = FMargin(6.f, 2.f);
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(Button->GetName() + "Text"));
    Text->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
    Text->SetText(FText::FromString(StaticEnum<EQD_ConsoleUIToggle>()->GetNameStringByValue(static_cast<int64>(Toggle))));
    Button->SetContent(Text);
    // Bound weakly to the view, so a click after the view has gone does nothing. Toggle is
    // captured by value because the loop variable ends with each pass.
    Button->OnClicked.AddWeakLambda(this, [this, Toggle] { ToggleUI(Toggle); });
    Toolbar->AddChild(Button);
  }
  // An empty spacer between the toggles and the preferences button. LayoutToolbar gives it the
  // free width, which pushes the button to the right edge.
  ToolbarGap = WidgetTree->ConstructWidget<USpacer>(USpacer::StaticClass(), "ConsoleToolbarGap");
  Toolbar->AddChild(ToolbarGap);
  auto* Anchor = WidgetTree->ConstructWidget<UMenuAnchor>(UMenuAnchor::StaticClass(), "ConsolePreferencesAnchor");
  Anchor->MenuClass = UQD_ConsolePreferences::StaticClass();
  PreferencesButton = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), "ConsolePreferencesButton");
  PreferencesButton->ContentPadding = FMargin(6.f, 2.f);
  auto* PreferencesText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), "ConsolePreferencesButtonText");
  PreferencesText->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
  PreferencesText->SetText(FText::FromString("Preferences"));
  PreferencesButton->SetContent(PreferencesText);
  Anchor->SetContent(PreferencesButton);
  Toolbar->AddChild(Anchor);
  BindPreferences(Anchor, PreferencesButton);
  StateSummary = WidgetTree->ConstructWidget<UQD_ConsoleStateWidget>(UQD_ConsoleStateWidget::StaticClass(), "ConsoleStates");
  Column->AddChild(StateSummary);
  OutputRows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleOutput");
  Column->AddChild(OutputRows)->SetPadding(FMargin(0.f, 4.f));
  auto* SuggestionBox = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "ConsoleSuggestionBox");
  Column->AddChild(SuggestionBox);
  SuggestionRows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsoleSuggestions");
  SuggestionBox->AddChildToHorizontalBox(SuggestionRows)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  SuggestionScroll =
      WidgetTree->ConstructWidget<UQD_ConsoleSuggestionScroll>(UQD_ConsoleSuggestionScroll::StaticClass(), "ConsoleSuggestionScroll");
  SuggestionBox->AddChild(SuggestionScroll);
  SuggestionRegion = SuggestionRows;
  HintText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), "ConsoleHint");
  HintText->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
  Column->AddChild(HintText);
  auto* InputRow = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "ConsoleInputRow");
  Column->AddChild(InputRow);
  InputRoute = WidgetTree->ConstructWidget<UQD_ConsoleRouteIcon>(UQD_ConsoleRouteIcon::StaticClass(), "ConsoleInputRoute");
  InputRow->AddChildToHorizontalBox(InputRoute)->SetPadding(FMargin(0.f, 0.f, 6.f, 0.f));
  InputLine = WidgetTree->ConstructWidget<UQD_ConsoleInput>(UQD_ConsoleInput::StaticClass(), "ConsoleInput");
  InputRow->AddChildToHorizontalBox(InputLine)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  ExecuteButton = WidgetTree->ConstructWidget<UQD_ConsoleExecuteButton>(UQD_ConsoleExecuteButton::StaticClass(), "ConsoleExecute");
  auto* ExecuteText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), "ConsoleExecuteText");
  ExecuteText->SetText(FText::FromString("Run"));
  ExecuteButton->SetContent(ExecuteText);
  ExecuteButton->OnClicked.AddWeakLambda(this, [this] {
    if (Console && Console->bVisible) Console->SubmitInput(ExecuteButton->bKeepOpenOnClick);
  });
  InputRow->AddChild(ExecuteButton);
  ResizeGrip = WidgetTree->ConstructWidget<UQD_ConsoleResizeGrip>(UQD_ConsoleResizeGrip::StaticClass(), "ConsoleResizeGrip");
  Column->AddChild(ResizeGrip);
  // Lets typing start in the input line as soon as the panel receives focus.
  SetDesiredFocusWidget(InputLine);
}

// Brings the widgets in line with Console once per frame. The return on a missing Console also
// protects the Refresh methods, which use the pointer without testing it, so they must not be
// called from elsewhere without the same check.
void UQD_ConsoleView::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  if (!Console) return;
  // Done each frame because binding also copies text the console has changed, for example after a
  // history entry was picked.
  if (InputLine) InputLine->BindConsole(Console);
  if (ResizeGrip) ResizeGrip->BindConsole(Console);
  if (PanelBox) PanelBox->SetHeightOverride(Console->PanelHeight);
  if (Background) Background->SetBrushColor(FLinearColor(0.02f, 0.03f, 0.045f, Console->BackgroundOpacity));
  if (HintText) {
    HintText->SetText(FText::FromString(Console->Hint));
    HintText->SetColorAndOpacity(Console->bHintError ? GetOutputColor(EQD_ConsoleOutputLevel::Error)
                                                     : GetOutputColor(EQD_ConsoleOutputLevel::Verbose));
  }
  if (InputRoute) {
    // The first token alone decides the route icon. An empty line or an unknown command gives an
    // empty route, which the icon draws as unknown.
    const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Console->Input);
    const FQD_ConsoleCommandInfo Info =
        Tokens.empty() ? FQD_ConsoleCommandInfo() : ResolveCommand(Console->GetPlayerController(), Tokens[0].Text);
    const bool bKnown = !Tokens.empty() && !Info.Name.IsEmpty();
    InputRoute->SetRoute(bKnown ? (Info.bServer ? "Server" : "Local") : FString(), GetOutputColor(EQD_ConsoleOutputLevel::Verbose));
  }
  const double Now = UQD_ConsoleSubsystem::GetClockSeconds();
  // Reads on the first tick and after each interval. The last test covers a clock that has jumped
  // back: without it the summary would stand still until the clock caught up with the old mark.
  if (!LastStateRead || Now - *LastStateRead >= StateRefreshSeconds || Now < *LastStateRead) {
    LastStateRead = Now;
    Console->UpdateStateSummary();
  }
  // The width left for the toolbar: the panel less 20 for the background's padding of 10 on each
  // side, and less the side column with its gap of 10 while that is shown.
  if (Toolbar) LayoutToolbar(Toolbar, ToolbarGap, static_cast<float>(MyGeometry.Size.X) - 20.f - (SideColumn && SideColumn->IsVisible() ? SideColumnWidth + 10.f : 0.f));
  if (StateSummary) StateSummary->UpdateSummary(Console, MyGeometry.Size.X - (SideColumn && SideColumn->IsVisible() ? SideColumnWidth : 0.f), 96.f, 1.f);
  RefreshOutput();
  RefreshSuggestions();
  RefreshSidePanels();
  // The toolkit reports focus changes to the focused widget only: the panel notices here when
  // focus has left it.
  const bool bFocusInside = HasKeyboardFocus() || HasFocusedDescendants();
  // Acts on the change from inside to outside only, so a panel that never had focus is not closed
  // by this.
  if (bHadFocusInside && !bFocusInside) OnRemovedFromFocusPath();
  bHadFocusInside = bFocusInside;
}

// Does not close at once, because focus may just be moving to another part of the panel or to the
// preferences menu. It queues one check for the ticker's next round, and a valid PendingFocusCheck
// keeps a second one from being added.
void UQD_ConsoleView::OnRemovedFromFocusPath() {
  if (!Console || !Console->bVisible || PendingFocusCheck.IsValid() || !UQD_ConsoleEditorSettings::Get()->bAutoCloseOnFocusLost) {
    return;
  }
  TWeakObjectPtr<UQD_ConsoleView> WeakThis(this);
  PendingFocusCheck = FTSTicker::GetCoreTicker().AddTicker("ConsoleFocusCheck", 0.f, [WeakThis](float) {
    if (UQD_ConsoleView* Self = WeakThis.Get()) Self->CheckFocusLost();
    // Returning false takes the ticker off after this one run.
    return false;
  });
}

void UQD_ConsoleView::CheckFocusLost() {
  // Cleared first, so that a later loss of focus can queue a new check even when this one returns
  // early. The conditions are tested again because they may have changed since the check was
  // queued.
  PendingFocusCheck.Reset();
  if (!UQD_ConsoleEditorSettings::Get()->bAutoCloseOnFocusLost || IsPreferencesOpen() || !Console || !Console->bVisible) return;
  if (!HasKeyboardFocus() && !HasFocusedDescendants()) Console->CloseKeepingFocus();
}

// A queued focus check must not outlive the widgets it asks about, so it is removed before they
// are released.
void UQD_ConsoleView::ReleaseSlateResources(bool bReleaseChildren) {
  if (PendingFocusCheck.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(PendingFocusCheck);
  PendingFocusCheck.Reset();
  Super::ReleaseSlateResources(bReleaseChildren);
}

// Runs the command behind a side panel row. Blank text is ignored, as is a click that arrives once
// the console is hidden.
void UQD_ConsoleView::RunFromPanel(const FString& Command) {
  if (Console && Console->bVisible && !Command.TrimStartAndEnd().IsEmpty()) Console->Execute(Command, "Console", false);
}

// Rebuilds the visible window of suggestions when something that affects it has changed.
void UQD_ConsoleView::RefreshSuggestions() {
  if (!SuggestionRows) return;
  // Published for the wheel handler and the scroll bar, which both limit their offsets with this
  // page size.
  Console->SuggestionPageSize = MaxSuggestionRows;
  const int32 Count = Console->GetSuggestionCount();
  // Keeps the last page full: with 30 suggestions and a page of 10, the first row is at most 20. A
  // list shorter than a page starts at 0.
  const int32 First = std::clamp(Console->SuggestionOffset, 0, std::max(0, Count - MaxSuggestionRows));
  // The key has to cover whatever the rows depend on; here that is the contents, the count, the
  // first row and the selection, with -1 for none. Something drawn but left out of it would not be
  // refreshed when it changed.
  const FString Key = FString::Printf("%d|%d|%d|%d", Console->SuggestionsRevision, Count, First, Console->Selected ? *Console->Selected : -1);
  if (ShownSuggestions == Key) return;
  ShownSuggestions = Key;
  SuggestionRows->ClearChildren();
  for (int32 Index = First; Index < Count && Index < First + MaxSuggestionRows; ++Index) {
    const FQD_ConsoleOption Option = Console->GetSuggestion(Index);
    auto* Label = NewObject<UQD_ConsoleCommandLabel>(this);
    const bool bSelected = Console->Selected && *Console->Selected == Index;
    Label->SetContent(Option.Label.IsEmpty() ? Option.Value : Option.Label, FString(),
                      bSelected ? FLinearColor(1.f, 0.73f, 0.2f, 1.f) : FLinearColor::White, false, FString());
    auto* Row = NewObject<UHorizontalBox>(this);
    Row->AddChildToHorizontalBox(Label)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
    if (!Option.Detail.IsEmpty()) {
      auto* Detail = NewObject<UTextBlock>(this);
      Detail->SetText(FText::FromString(Option.Detail));
      Detail->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
      Detail->SetColorAndOpacity(GetOutputColor(EQD_ConsoleOutputLevel::Verbose));
      Row->AddChild(Detail);
    }
    SuggestionRows->AddChild(Row);
  }
  SuggestionRows->SetVisibility(Count > 0 ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  if (SuggestionScroll) {
    SuggestionScroll->BindConsole(Console, false);
    SuggestionScroll->SetVisibility(Count > MaxSuggestionRows ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
  }
}

// Rebuilds common commands, favourites, groups and history together when their shared key changes,
// then shows or hides each section. The key is made of the panel switches, the history revision
// and offset, the favourites and the group names.
void UQD_ConsoleView::RefreshSidePanels() {
  if (!SideColumn) return;
  Console->HistoryPageSize = MaxHistoryRows;
  Console->HistoryLineCount = Num(Console->History);
  FString Key = FString::Printf("%d%d%d%d|%d|%d|", Console->bCommon, Console->bFavourites, Console->bGroups, Console->bLibrary,
                                Console->HistoryRevision, Console->HistoryOffset);
  for (const FString& Favourite : Console->Favourites) Key += Favourite + "\n";
  for (const FQD_ConsoleCommandGroup& Group : Console->Groups) Key += Group.Name + "\t";
  if (ShownSidePanels == Key) return;
  ShownSidePanels = Key;
  // The map is keyed by the buttons of the previous build, so it is emptied before new ones are
  // made.
  RowCommands.clear();
  const auto ClearRows = [](UVerticalBox* Section) {
    // The heading stays.
    while (Section->GetChildrenCount() > 1) Section->RemoveChildAt(1);
  };
  // Makes one clickable row. A list name adds a drag grip, and Index is then the row's place in
  // that list; common commands and history pass no name, so they cannot be reordered.
  const auto AddRow = [&](UVerticalBox* Section, UWidget* Leading, const FString& Text, const FString& Arguments,
                          const FString& Command, FName List, TOptional<int32> Index) {
    auto* Row = NewObject<UButton>(this);
    Row->SetBackgroundColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
    Row->ContentPadding = FMargin(2.f, 1.f);
    auto* Box = NewObject<UHorizontalBox>(this);
    if (!List.IsNone()) {
      auto* Grip = NewObject<UQD_ConsoleReorderGrip>(this);
      Grip->SetRow(List, Index, Text);
      Box->AddChild(Grip);
    }
    if (Leading) Box->AddChildToHorizontalBox(Leading)->SetPadding(FMargin(0.f, 0.f, 4.f, 0.f));
    auto* Label = NewObject<UQD_ConsoleCommandLabel>(this);
    Label->SetContent(Text, Arguments, FLinearColor::White, false, FString());
    Box->AddChildToHorizontalBox(Label)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
    Row->SetContent(Box);
    RowCommands[Row] = Command;
    TWeakObjectPtr<UButton> WeakRow(Row);
    // The command is looked up at click time instead of being captured. A button left over from an
    // earlier build is no longer in the map, so clicking it runs nothing.
    Row->OnClicked.AddWeakLambda(this, [this, WeakRow] {
      if (!WeakRow.IsValid()) return;
      // The copy matters: running a command may lead to a rebuild that clears RowCommands, and the
      // text would vanish while still in use.
      if (const auto It = RowCommands.find(WeakRow.Get()); It != RowCommands.end()) RunFromPanel(FString(It->second));
    });
    Section->AddChild(Row);
  };

  ClearRows(CommonRows);
  for (const FQD_ConsoleCommonCommand& Common : GetCommonCommandTable()) {
    AddRow(CommonRows, nullptr, Common.Label, GetCommonShortcut(Common.Id), Common.Command, FName(), {});
  }
  ClearRows(FavouriteRows);
  for (int32 Index = 0; Index < Num(Console->Favourites); ++Index) {
    const FString& Favourite = Console->Favourites[static_cast<std::size_t>(Index)];
    AddRow(FavouriteRows, nullptr, Favourite, GetFavouriteShortcut(Index), Favourite, "Favourites", Index);
  }
  ClearRows(GroupRows);
  for (int32 Index = 0; Index < Num(Console->Groups); ++Index) {
    const FQD_ConsoleCommandGroup& Group = Console->Groups[static_cast<std::size_t>(Index)];
    // Groups are run by a number that counts from one, so the first group, at index 0, becomes
    // "group.run 1". The grip still gets the index that counts from zero.
    AddRow(GroupRows, nullptr, Group.Name, FString::Printf("%d commands", Num(Group.Commands)),
           "group.run " + FString::Printf("%d", Index + 1), "Groups", Index);
  }
  ClearRows(HistoryRows);
  const int32 First = std::clamp(Console->HistoryOffset, 0, std::max(0, Num(Console->History) - MaxHistoryRows));
  for (int32 Index = First; Index < Num(Console->History) && Index < First + MaxHistoryRows; ++Index) {
    const FQD_ConsoleRecord& Record = Console->History[static_cast<std::size_t>(Index)];
    auto* Route = NewObject<UQD_ConsoleRouteIcon>(this);
    Route->SetRoute(Record.Route, GetOutputColor(EQD_ConsoleOutputLevel::Verbose));
    AddRow(HistoryRows, Route, Record.Command, UQD_ConsoleSubsystem::TimeAgo(Record.Time), Record.Command, FName(), {});
  }
  if (HistoryScroll) {
    HistoryScroll->BindConsole(Console, true);
    HistoryScroll->SetVisibility(Num(Console->History) > MaxHistoryRows ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
  }
  CommonRows->SetVisibility(Console->bCommon ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  FavouriteRows->SetVisibility(Console->bFavourites ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  GroupRows->SetVisibility(Console->bGroups ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  if (UWidget* HistorySection = HistoryRows->GetParent() ? HistoryRows->GetParent()->GetParent() : nullptr) {
    HistorySection->SetVisibility(Console->bLibrary ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  }
  // With each section off, the whole column collapses and the main column takes over its width.
  const bool bAny = Console->bCommon || Console->bFavourites || Console->bGroups || Console->bLibrary;
  SideColumn->SetVisibility(bAny ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
}

void UQD_ConsoleView::RefreshOutput() {
  if (!OutputRows || ShownLogRevision == Console->LogRevision) return;
  ShownLogRevision = Console->LogRevision;
  OutputRows->ClearChildren();
  const TArray<FQD_ConsoleOutputMessage>& Log = Console->ConsoleLog;
  const std::size_t First = Log.size() > MaxOutputRows ? Log.size() - MaxOutputRows : 0;
  for (std::size_t I = First; I < Log.size(); ++I) {
    // A copy, so that trimming line ends for display leaves the stored log as it was.
    FQD_ConsoleOutputMessage Line = Log[I];
    while (!Line.Text.empty() && (Line.Text.back() == '\n' || Line.Text.back() == '\r')) Line.Text.pop_back();
    auto* Label = NewObject<UQD_ConsoleOutputLabel>(this);
    Label->SetContent(Line, true);
    OutputRows->AddChild(Label);
  }
}

// Offers a key to the panel and returns true if it was used. The order is the console shortcut,
// panel toggles, command shortcuts and then the console's own editing keys, so a chord assigned
// twice goes to the earlier group. Nothing is taken while the preferences menu is open.
bool UQD_ConsoleView::PreviewKeyDown(const FKeyEvent& Event) {
  if (!Console || !Console->bVisible || IsPreferencesOpen()) return false;
  if (IsConsoleShortcut(Event)) {
    // A held shortcut closes once.
    if (!Event.bRepeat) Console->Close();
    return true;
  }
  if (const EQD_ConsoleUIToggle Toggle = MatchUIToggleShortcut(Event); Toggle != EQD_ConsoleUIToggle::None) {
    // The same key press also arrives as a character. The flag makes the input line swallow it, so
    // the shortcut's letter is not typed into the command.
    if (InputLine) InputLine->bSuppressNextCharacter = true;
    // A held key repeats. The repeats are still consumed, but acting on them would flip the panel
    // on and off.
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

// Takes the current state from the settings and asks the console for the opposite. The preferences
// switches go through the same SetPanelVisible call, so both ways have the same effect.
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
  // A click on the panel that reaches this handler puts the keyboard back in the input line, so
  // the user can go on typing.
  if (UGameViewportSubsystem* Viewport = GetViewport(); Viewport && InputLine) Viewport->SetKeyboardFocus(InputLine);
  return FReply::Handled();
}

FReply UQD_ConsoleView::NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) {
  if (!Console) return Super::NativeOnMouseWheel(Geometry, WheelDelta);
  auto Scroll = [&](int32& Offset, int32 Count, int32 Page) {
    // Adding 0.5 before the floor rounds to the nearest line: a delta of 1 gives 3 lines and -1
    // gives -3. A positive delta lowers the offset, which moves the list towards its start.
    const int32 Lines = static_cast<int32>(std::floor(WheelDelta * 3.f + 0.5f));
    // Stops at the last full page; the next line then stops at 0.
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

// The view calls this on each tick. Whenever the two texts differ the console's text wins, so a
// change made there appears here. bNeedsTextSync forces one copy even when the texts are equal.
void UQD_ConsoleInput::BindConsole(UQD_ConsoleSubsystem* InConsole) {
  Console = InConsole;
  if (!Console) return;
  if (bNeedsTextSync || GetText().ToString() != Console->Input) {
    bNeedsTextSync = false;
    SetTextFromConsole(Console->Input, Console->CaretPosition);
  }
}

void UQD_ConsoleInput::SetTextFromConsole(const FString& Text, int32 Caret) {
  SetText(FText::FromString(Text));
  // The caret is clamped because the console's position may have been set for a longer text.
  MoveCursor(std::clamp(Caret, 0, Text.Len()), false);
}

void UQD_ConsoleInput::HandleTextChanged(const FText&) { ReportChange(); }

// Sends text and caret together, since the console needs the caret to know which token is being
// edited.
void UQD_ConsoleInput::ReportChange() {
  if (Console) Console->HandleInputTextChanged(GetText().ToString(), GetCursorPosition());
}

FReply UQD_ConsoleInput::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  // A new key press ends the suppression left by the one before. This must come before
  // PreviewKeyDown, which may set the flag again for this key.
  bSuppressNextCharacter = false;
  auto* View = Cast<UQD_ConsoleView>(GetOuter() ? GetOuter()->GetOuter() : nullptr);
  // Climbs the chain of outers until it meets the view, whatever lies in between. Without a view
  // the key is handled as plain text input.
  for (UObject* Outer = GetOuter(); Outer && !View; Outer = Outer->GetOuter()) View = Cast<UQD_ConsoleView>(Outer);
  if (View && View->PreviewKeyDown(Event)) {
    // The console may have changed the text; show it at once.
    if (Console && Console->bVisible && GetText().ToString() != Console->Input) {
      SetTextFromConsole(Console->Input, Console->CaretPosition);
    }
    return FReply::Handled();
  }
  // Right at the end of a line with completion text takes the highlighted suggestion.
  if (Event.Key == EKeys::Right && !Event.bShift && !Event.bCtrl && !Event.bAlt && !GetCompletionText().IsEmpty()) {
    // Console needs no test here: GetCompletionText returns text only when Console is valid.
    Console->AcceptSuggestion(false);
    if (Console->bVisible) SetTextFromConsole(Console->Input, Console->CaretPosition);
    return FReply::Handled();
  }
  // Arrow keys and the like move the caret without changing the text, so the two positions are
  // compared after the base class has run.
  const int32 Before = GetCursorPosition();
  const FReply Reply = Super::NativeOnKeyDown(Geometry, Event);
  // Caret moves are reported too.
  if (GetCursorPosition() != Before) ReportChange();
  return Reply;
}

// Returns the rest of the highlighted suggestion, to be drawn behind the caret, or nothing when it
// would mislead. It needs focus, no selection, and the caret at the end of both the line and the
// active token. With "tel" typed and "teleport" highlighted the result is "eport".
FString UQD_ConsoleInput::GetCompletionText() const {
  if (!HasKeyboardFocus() || !IsValid(Console) || !Console->bVisible || HasSelection()) return FString();
  // While a refresh is pending the suggestions still belong to the text before the last edit, so
  // none is offered.
  if (Console->IsInputRefreshPending() || Console->bSuggestionAccepted || Console->SelectedHistoryId) return FString();
  if (!Console->Selected || *Console->Selected < 0 || *Console->Selected >= Console->GetSuggestionCount()) return FString();
  const int32 Caret = Console->CaretPosition;
  if (Caret != Console->Input.Len() || Caret != Console->ActiveTokenEnd) return FString();
  const FString Suggestion = Console->GetSuggestionInsertText(*Console->Selected);
  const int32 Typed = Caret - std::clamp(Console->ActiveTokenStart, 0, Caret);
  // The typed part is cut off whole characters only.
  if (Typed >= Suggestion.Len()) return FString();
  // Typed counts bytes of the user's text, but is used to cut the suggestion. Going one character
  // back and one forward must land on the same place; if not, the cut would fall inside a
  // character.
  if (Typed > 0 && QD::UI::NextCharacterBoundary(Suggestion, QD::UI::PreviousCharacterBoundary(Suggestion, Typed)) != Typed) {
    return FString();
  }
  return FString(Suggestion.substr(static_cast<std::size_t>(Typed)));
}

// Draws the completion as dimmer text after the caret. It is painted only and is not part of the
// text, so it is not run unless the user accepts it.
void UQD_ConsoleInput::PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const {
  const FString Completion = GetCompletionText();
  if (Completion.IsEmpty()) return;
  const FGeometry& Geometry = GetCachedGeometry();
  const float CharacterWidth = QD::UI::GetCharacterWidth(Font);
  const FString Typed = GetText().ToString();
  // The caret's place is the left edge plus the padding plus a fixed width for each character
  // before it: three characters 10 wide with a padding of 4 give 34. Characters are counted
  // instead of bytes, so accented letters do not shift it.
  const double CaretX = Geometry.Position.X + GetTextPadding().Left +
                        QD::UI::CountCharacters(FString(Typed.substr(0, static_cast<std::size_t>(std::clamp(GetCursorPosition(), 0, Typed.Len()))))) *
                            CharacterWidth;
  const double Right = Geometry.Position.X + Geometry.Size.X;
  // Skips drawing when the caret lies outside the visible line, which also keeps the clipped width
  // below above zero.
  if (CaretX < Geometry.Position.X || CaretX >= Right) return;
  FWidgetDrawElement Element;
  Element.Kind = "ConsoleCompletion";
  Element.Name = GetFName();
  Element.Geometry.Position = FVector2D(CaretX, Geometry.Position.Y);
  // Clipped to the line.
  Element.Geometry.Size = FVector2D(std::min<double>(Right - CaretX, QD::UI::CountCharacters(Completion) * CharacterWidth), Geometry.Size.Y);
  Element.Text = Completion;
  Element.Lines = {Completion};
  Element.Font = Font;
  Element.Color = FLinearColor(ColorAndOpacity.R * 0.3f, ColorAndOpacity.G * 0.53f, ColorAndOpacity.B * 0.67f,
                               ColorAndOpacity.A * 0.65f * GetRenderOpacity());
  Element.Layer = Layer + 1;
  OutList.Elements.push_back(std::move(Element));
}

FReply UQD_ConsoleInput::NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) {
  // Codes 8 and 127 are the ASCII control codes for backspace and delete, not text to insert. The
  // suppression flag is used up by a single character.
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
  // The drag is measured from where it started, not from the last move, so running into a height
  // limit does not make the grip drift away from the mouse.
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
  // With a start height of 300 and a press at Y 500, moving to Y 450 gives 350, as long as that
  // lies within the limits.
  Console->PanelHeight = static_cast<float>(std::clamp(StartHeight + (StartY - ScreenY) / Scale,
                                                       static_cast<double>(UQD_ConsoleEditorSettings::MinPanelHeight),
                                                       static_cast<double>(UQD_ConsoleEditorSettings::MaxPanelHeight)));
}

FReply UQD_ConsoleResizeGrip::NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (!bCaptured) return FReply::Unhandled();
  // Applies the final position before bCaptured is cleared, since DragTo ignores calls outside a
  // drag.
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

// Takes a drop from another row of the same list and refuses one onto itself, from another list,
// or from a row without an index. It just records the drop; TakeDrop hands it on.
bool UQD_ConsoleReorderGrip::AcceptDrop(const UQD_ConsoleReorderGrip& Source) {
  if (!Index || !Source.Index || List.IsNone() || Source.List != List || *Source.Index == *Index) return false;
  PendingDrop = FPendingDrop{*Source.Index, Source.Label};
  return true;
}

// Returns the index of the dropped row once and then forgets it; -1 means there is nothing to
// move. The list may have changed since the drop, so the label is compared too: if row 2 was "god"
// and is now "revive", the drop is discarded.
int32 UQD_ConsoleReorderGrip::TakeDrop(const TArray<FString>& Rows) {
  if (!PendingDrop) return -1;
  const FPendingDrop Drop = *PendingDrop;
  PendingDrop.reset();
  if (Drop.Index < 0 || Drop.Index >= Num(Rows) || Rows[static_cast<std::size_t>(Drop.Index)] != Drop.Label) return -1;
  return Drop.Index;
}

// ---- Route icon, scroll bar, execute button ---------------------------------------------------------

QD_IMPLEMENT_CLASS(UQD_ConsoleRouteIcon, QDDeveloperConsole) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleSuggestionScroll, QDDeveloperConsole) {
  QD_PROPERTY(R, Console, CPF_None);
  QD_PROPERTY(R, bForHistory, CPF_None);
}
QD_IMPLEMENT_CLASS(UQD_ConsoleExecuteButton, QDDeveloperConsole) { QD_PROPERTY(R, bKeepOpenOnClick, CPF_None); }

void UQD_ConsoleRouteIcon::SetRoute(const FString& Destination, const FLinearColor& InColor) {
  // Compares the start of the text, so longer destinations that begin with "Server" or "Local"
  // count as well. Anything else, including an empty string, is unknown.
  Route = Destination.StartsWith("Server") ? ERoute::Server : Destination.StartsWith("Local") ? ERoute::Local : ERoute::Unknown;
  Color = InColor;
}

TArray<UQD_ConsoleRouteIcon::FRect> UQD_ConsoleRouteIcon::GetPictogram(ERoute InRoute) {
  const auto Outline = [](float H) {
    // Four bars form a frame that starts at 2 and whose sides end where the bottom bar begins, at
    // H + 0.5. With H = 14 the frame reaches down to 16.
    return TArray<FRect>{{2.f, 2.f, 14.f, 1.5f}, {2.f, H + 0.5f, 14.f, 1.5f}, {2.f, 3.5f, 1.5f, H - 3.f}, {14.5f, 3.5f, 1.5f, H - 3.f}};
  };
  // The local frame is shorter to leave room for the stand drawn below it. The server gets a
  // dividing bar and two dots, and the unknown route gets three dots in a row.
  TArray<FRect> Out = Outline(InRoute == ERoute::Local ? 10.f : 14.f);
  const TArray<FRect> Extra =
      InRoute == ERoute::Server  ? TArray<FRect>{{3.5f, 8.25f, 11.f, 1.5f}, {5.f, 5.f, 1.5f, 1.5f}, {5.f, 11.5f, 1.5f, 1.5f}}
      : InRoute == ERoute::Local ? TArray<FRect>{{8.25f, 12.f, 1.5f, 2.5f}, {5.f, 14.5f, 8.f, 1.5f}}
                                 : TArray<FRect>{{5.f, 8.25f, 1.5f, 1.5f}, {8.25f, 8.25f, 1.5f, 1.5f}, {11.5f, 8.25f, 1.5f, 1.5f}};
  Out.insert(Out.end(), Extra.begin(), Extra.end());
  return Out;
}

void UQD_ConsoleRouteIcon::PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const {
  const FGeometry& Geometry = GetCachedGeometry();
  // Centres the 18 by 18 drawing in the widget: a width of 30 leaves 6 on each side.
  const FVector2D Origin(Geometry.Position.X + (Geometry.Size.X - 18.0) / 2.0, Geometry.Position.Y + (Geometry.Size.Y - 18.0) / 2.0);
  FLinearColor Tint = Color;
  Tint.A *= GetRenderOpacity();
  for (const FRect& Rect : GetPictogram(Route)) {
    FWidgetDrawElement Element;
    Element.Kind = "ConsoleRouteIconPart";
    Element.Name = GetFName();
    Element.Geometry.Position = FVector2D(Origin.X + Rect.X, Origin.Y + Rect.Y);
    Element.Geometry.Size = FVector2D(Rect.Width, Rect.Height);
    Element.BackgroundColor = Tint;
    Element.Layer = Layer;
    OutList.Elements.push_back(std::move(Element));
  }
}

UQD_ConsoleSuggestionScroll::UQD_ConsoleSuggestionScroll() { Visibility = ESlateVisibility::Visible; }

// Picks the list this bar belongs to. Offset points into Console, so writing through it scrolls
// the list itself. Console must be valid, which both callers check first.
void UQD_ConsoleSuggestionScroll::ListState(int32& Count, int32& Page, int32*& Offset) const {
  if (bForHistory) {
    Count = Console->HistoryLineCount;
    Page = Console->HistoryPageSize;
    Offset = &Console->HistoryOffset;
  } else {
    Count = Console->GetSuggestionCount();
    Page = Console->SuggestionPageSize;
    Offset = &Console->SuggestionOffset;
  }
}

void UQD_ConsoleSuggestionScroll::BindConsole(UQD_ConsoleSubsystem* InConsole, bool bInForHistory) {
  Console = InConsole;
  bForHistory = bInForHistory;
  if (!IsValid(Console)) return;
  int32 Count = 0;
  int32 Page = 0;
  int32* Offset = nullptr;
  ListState(Count, Page, Offset);
  // At least 1, so an empty list does not divide by zero. For 40 items, a page of 10 and an offset
  // of 20, the thumb starts at 0.5 and is 0.25 long.
  const float Total = static_cast<float>(std::max(Count, 1));
  OffsetFraction = static_cast<float>(*Offset) / Total;
  ThumbFraction = std::min(static_cast<float>(Page) / Total, 1.f);
}

void UQD_ConsoleSuggestionScroll::UserScrolled(float Fraction) {
  if (!IsValid(Console) || !std::isfinite(Fraction)) return;
  int32 Count = 0;
  int32 Page = 0;
  int32* Offset = nullptr;
  ListState(Count, Page, Offset);
  // Rounds to the nearest item: 0.5 of 40 items gives 20. The next line keeps the last page full,
  // so with a page of 10 the offset stops at 30.
  const double Wanted = std::floor(static_cast<double>(Count) * std::clamp(Fraction, 0.f, 1.f) + 0.5);
  const int32 Next = std::min(static_cast<int32>(Wanted), std::max(0, Count - Page));
  *Offset = Next < 1 ? 0 : Next;
  // Recomputes the thumb at once, so it does not lag behind until the rows are rebuilt.
  BindConsole(Console, bForHistory);
}

FReply UQD_ConsoleSuggestionScroll::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  // The height is a divisor below, so a bar that has not been laid out yet ignores clicks.
  if (Event.EffectingButton != FKey("LeftMouseButton") || Geometry.Size.Y <= 0.0) return FReply::Unhandled();
  UserScrolled(static_cast<float>((Event.ScreenPosition.Y - Geometry.Position.Y) / Geometry.Size.Y));
  return FReply::Handled();
}

bool UQD_ConsoleSuggestionScroll::PaintSelf(FWidgetDrawElement& Element) const {
  Element.BackgroundColor = FLinearColor(0.06f, 0.08f, 0.1f, 0.8f);
  return true;
}

void UQD_ConsoleSuggestionScroll::PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const {
  const FGeometry& Geometry = GetCachedGeometry();
  FWidgetDrawElement Thumb;
  Thumb.Kind = "ConsoleScrollThumb";
  Thumb.Name = GetFName();
  // Both fractions scale with the bar's height, so the thumb follows when the panel is resized.
  Thumb.Geometry.Position = FVector2D(Geometry.Position.X, Geometry.Position.Y + Geometry.Size.Y * OffsetFraction);
  Thumb.Geometry.Size = FVector2D(Geometry.Size.X, Geometry.Size.Y * ThumbFraction);
  Thumb.BackgroundColor = FLinearColor(0.35f, 0.45f, 0.5f, GetRenderOpacity());
  Thumb.Layer = Layer + 1;
  OutList.Elements.push_back(std::move(Thumb));
}

void UQD_ConsoleExecuteButton::HandleClicked() {
  const UGameViewportSubsystem* Viewport = GetViewport();
  // Must be set before the base class handles the click, because the view's OnClicked handler
  // reads it to decide what to pass to SubmitInput.
  bKeepOpenOnClick = Viewport && Viewport->IsControlDown();
  Super::HandleClicked();
}

// ---- Preferences and toolbar ------------------------------------------------------------------------

void UQD_ConsoleView::BindPreferences(UMenuAnchor* Anchor, UButton* Button) {
  Preferences = Anchor;
  // Bound by name, so the function has to stay registered under exactly this name in the view's
  // class block.
  if (Anchor) Anchor->OnGetUserMenuContentEvent.BindUFunction(this, FName("CreatePreferencesContent"));
  // The test makes a repeated bind harmless: two handlers would open the menu and close it again
  // on one click.
  if (Button && !Button->OnClicked.IsBoundToObject(this)) Button->OnClicked.AddUObject(this, &UQD_ConsoleView::HandlePreferencesClicked);
}

// Makes the menu's content when the anchor asks for it. Null, which leaves the menu without
// content, comes back while the console is hidden or when MenuClass is not a preferences widget.
// The owner is the local player if there is one, else the view itself.
UWidget* UQD_ConsoleView::CreatePreferencesContent() {
  if (!Preferences || !Console || !Console->bVisible) return nullptr;
  UClass* MenuClass = Preferences->MenuClass.Get();
  auto* Content = MenuClass ? Cast<UQD_ConsolePreferences>(CreateWidget(GetOwningLocalPlayer() ? static_cast<UObject*>(GetOwningLocalPlayer()) : this, MenuClass)) : nullptr;
  if (!Content) return nullptr;
  // The content reaches the console through this link; without it the switches would do nothing.
  Content->View = this;
  return Content;
}

void UQD_ConsoleView::HandlePreferencesClicked() {
  if (!Preferences || !Console || !Console->bVisible) return;
  // A click on the button can itself be what dismisses an open menu. The anchor knows this, so the
  // menu is not opened again by the same click.
  if (Preferences->ShouldOpenDueToClick()) {
    Preferences->Open(true);
  } else {
    Preferences->Close();
    Console->FocusInput();
  }
}

// Sets the wrap width and sizes the gap so that the last item ends at the right edge. The result
// is the height the toolbar takes beyond one row, which is 0 while everything fits on a single
// line.
float UQD_ConsoleView::LayoutToolbar(UWrapBox* InToolbar, USpacer* AlignmentGap, float Width) {
  if (!IsValid(InToolbar)) return 0.f;
  InToolbar->SetExplicitWrapSize(true);
  const float WrapWidth = std::max(Width, 1.f);
  // Written only when different, here and for the padding and the gap below, because this runs
  // every frame and a needless write could trigger a new layout.
  if (InToolbar->GetWrapSize() != WrapWidth) InToolbar->SetWrapSize(WrapWidth);
  if (InToolbar->GetInnerSlotPadding() != FVector2D(6.0, 4.0)) InToolbar->SetInnerSlotPadding(FVector2D(6.0, 4.0));
  int32 Count = 0;
  double Sum = 0.0;
  double Tallest = 0.0;
  {
    QD::UI::FScopedLayoutPass Pass;
    for (UWidget* Child : InToolbar->GetAllChildren()) {
      if (!IsValid(Child) || Child->GetVisibility() == ESlateVisibility::Collapsed) continue;
      ++Count;
      // The gap counts as an item, because it gets padding like the others, but its width is left
      // out of the sum since that is what is being worked out.
      if (Child == AlignmentGap) continue;
      const FVector2D Desired = Child->GetDesiredSize(std::numeric_limits<float>::infinity());
      Sum += Desired.X;
      Tallest = std::max(Tallest, Desired.Y);
    }
  }
  if (IsValid(AlignmentGap)) {
    // With a width of 600, items adding up to 400 and 8 visible items including the gap, this
    // gives 600 - 400 - 7 * 6 = 158. A negative result becomes 0, and the row wraps.
    const double Gap = Width - Sum - std::max(Count - 1, 0) * InToolbar->GetInnerSlotPadding().X;
    const FVector2D Size(Count < 1 ? 0.0 : std::floor(std::max(Gap, 0.0)), 0.0);
    if (AlignmentGap->GetSize() != Size) AlignmentGap->SetSize(Size);
  }
  // Measures again once the gap has its new size, so the returned height matches what will be
  // shown.
  QD::UI::FScopedLayoutPass Pass;
  return static_cast<float>(std::max(0.0, InToolbar->GetDesiredSize(WrapWidth).Y - Tallest));
}

UQD_ConsolePreferences::UQD_ConsolePreferences() { bIsFocusable = true; }

void UQD_ConsolePreferences::BuildWidgetTree() {
  auto* Frame = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), "ConsolePreferencesFrame");
  Frame->SetBrushColor(FLinearColor(0.009f, 0.013f, 0.02f, 0.96f));
  Frame->SetPadding(FMargin(10.f, 6.f));
  WidgetTree->RootWidget = Frame;
  auto* Rows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "ConsolePreferencesRows");
  Frame->SetContent(Rows);
  Rows->AddChild(MakeHeading(WidgetTree, "ConsolePreferencesHeading", "PREFERENCES"));
  struct FRow {
    EQD_ConsoleUIToggle Toggle;
    const char* Label;
  };
  static constexpr FRow Toggles[] = {
      {EQD_ConsoleUIToggle::History, "History"},
      {EQD_ConsoleUIToggle::Log, "Log"},
      {EQD_ConsoleUIToggle::Common, "Common commands"},
      {EQD_ConsoleUIToggle::Favourites, "Favourites"},
      {EQD_ConsoleUIToggle::Groups, "Groups"},
      {EQD_ConsoleUIToggle::StateSummary, "State summary"},
      {EQD_ConsoleUIToggle::AutoClose, "Close after running"},
      {EQD_ConsoleUIToggle::AutoScroll, "Follow the latest output"},
      {EQD_ConsoleUIToggle::OverrideDefaultConsole, "Replace the engine console"},
  };
  for (const FRow& Row : Toggles) {
    auto* Check = WidgetTree->ConstructWidget<UCheckBox>(UCheckBox::StaticClass(), FName(FString("ConsolePreference") + Row.Label));
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(FString("ConsolePreferenceText") + Row.Label));
    Text->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
    Text->SetText(FText::FromString(Row.Label));
    Check->SetContent(Text);
    const EQD_ConsoleUIToggle Toggle = Row.Toggle;
    // A switch changes the console's state through the view and stores nothing itself. NativeTick
    // reads the settings back, so the box ends up showing what was actually applied.
    Check->OnCheckStateChanged.AddWeakLambda(this, [this, Toggle](bool bChecked) {
      UQD_ConsoleView* Owner = View.Get();
      if (Owner && Owner->Console) Owner->Console->SetPanelVisible(Toggle, bChecked);
    });
    Rows->AddChild(Check);
    // Kept so that NativeTick can update each box without searching the tree.
    Switches[Toggle] = Check;
  }
  ShortcutText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), "ConsolePreferencesShortcut");
  ShortcutText->SetFont(FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize));
  Rows->AddChild(ShortcutText)->SetPadding(FMargin(0.f, 4.f, 0.f, 0.f));
}

void UQD_ConsolePreferences::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  const UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  // Done each tick, so a panel toggled by other means while the menu is open is shown correctly
  // here.
  for (const auto& [Toggle, Check] : Switches) Check->SetIsChecked(Settings->GetToggle(Toggle));
  if (ShortcutText) {
    const FInputChord Chord = Settings->GetConsoleShortcut();
    ShortcutText->SetText(FText::FromString(!FQD_ConsoleCommands::IsRegistered()
                                                ? FString("Console shortcuts are not available in this session.")
                                                : "Console shortcut: " + Chord.GetInputText().ToString()));
  }
}

FReply UQD_ConsolePreferences::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  const FReply Reply = Super::NativeOnKeyDown(Geometry, Event);
  // The base class goes first, and Escape counts only if nothing there has used it.
  if (Reply.IsEventHandled() || Event.Key != EKeys::Escape) return Reply;
  UQD_ConsoleView* Owner = View.Get();
  if (!Owner || !Owner->IsPreferencesOpen() || !Owner->Console || !Owner->Console->bVisible) return Reply;
  // Closes just the menu and leaves the console open, then returns the keyboard to the input line.
  Owner->Preferences->Close();
  Owner->Console->FocusInput();
  return FReply::Handled();
}
