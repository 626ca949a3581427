/*
 * Shows the console's state entries as a column of small chips and reports the height they need.
 * UpdateSummary is the entry point: it builds the boxes on first use, then rebuilds the column
 * only when the state revision, width, height limit or scale has changed. A rebuild sorts the
 * entries, turns each into markup and a tooltip, and reuses a cached chip when both texts are
 * unchanged. Releasing the widget's resources drops boxes and cache, and the next update starts
 * afresh.
 */
#include "QD_ConsoleStateWidget.h"

#include <algorithm>
#include <cmath>

#include "Object/UObjectGlobals.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_ConsoleOutputLabel.h"
#include "QD_ConsoleSubsystem.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleStateWidget, QDDeveloperConsole) {}

namespace {
FTextBlockStyle Style(const char* Typeface, int32 Size, const FLinearColor& Color) {
  FTextBlockStyle Out;
  Out.Font = FSlateFontInfo(FName(Typeface), Size);
  Out.ColorAndOpacity = Color;
  return Out;
}

// The "QDConsole.StateSummary" styles.
void ApplySummaryStyles(URichTextBlock* Block) {
  const FLinearColor Dim(0.28f, 0.35f, 0.42f, 1.f);
  Block->SetDefaultTextStyle(Style("Regular", QD_ConsoleStyle::TextSize, FLinearColor(0.65f, 0.77f, 0.86f, 1.f)));
  // The style names must match the tags written by EntryMarkup and the status chip in
  // UpdateSummary; renaming one means changing both places.
  Block->SetTextStyle("Name", Style("Regular", QD_ConsoleStyle::TextSize, FLinearColor(0.65f, 0.77f, 0.86f, 1.f)));
  Block->SetTextStyle("ProjectName", Style("Regular", QD_ConsoleStyle::TextSize, FLinearColor(0.61f, 0.83f, 0.75f, 1.f)));
  Block->SetTextStyle("Namespace", Style("Regular", QD_ConsoleStyle::TextSize, Dim));
  Block->SetTextStyle("Scope", Style("Regular", QD_ConsoleStyle::TextSize, Dim));
  Block->SetTextStyle("Value", Style("Bold", QD_ConsoleStyle::TextSize, FLinearColor(1.f, 1.f, 1.f, 1.f)));
  Block->SetTextStyle("Unavailable", Style("Regular", QD_ConsoleStyle::TextSize, FLinearColor(0.4f, 0.46f, 0.52f, 1.f)));
  Block->SetTextStyle("Status", Style("Regular", QD_ConsoleStyle::TextSize, FLinearColor(1.f, 0.73f, 0.2f, 1.f)));
}

// Returns the part of an id before its last dot, so "a.b.c" gives "a.b". An id without a dot gives
// an empty key and sorts ahead of the dotted groups.
FString SortKey(const FString& Id) {
  const std::size_t Dot = Id.rfind('.');
  return Dot == FString::npos ? FString() : FString(Id.substr(0, Dot));
}

int CompareIgnoringCase(const FString& A, const FString& B) {
  const std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I) {
    // The cast to unsigned char is required: std::tolower has undefined behaviour for negative
    // values, which a plain char can hold for non-ASCII bytes.
    const int CA = std::tolower(static_cast<unsigned char>(A[I]));
    const int CB = std::tolower(static_cast<unsigned char>(B[I]));
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  // With an equal common prefix the shorter string comes first.
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}
}  // namespace

void UQD_ConsoleStateWidget::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(RootBox);
  Collector.AddReferencedObject(ChipBox);
  // The class registers no properties, so the collector learns of these objects here. Without
  // this, cached chips could be collected while the map still points to them.
  for (const auto& [Key, Chip] : ChipCache) Collector.AddReferencedObject(Chip);
}

FString UQD_ConsoleStateWidget::EntryMarkup(const FQD_ConsoleStateEntry& Entry) {
  const char* Scope = Entry.bServer ? "Server" : "Local";
  const std::size_t Dot = Entry.Label.rfind('.');
  const std::string_view Label = Entry.Label;
  // The dot stays with the namespace: "r.Shadow.Quality" splits into "r.Shadow." and "Quality". A
  // label without a dot is all name.
  const std::string_view Namespace = Dot == FString::npos ? std::string_view() : Label.substr(0, Dot + 1);
  const std::string_view Name = Dot == FString::npos ? Label : Label.substr(Dot + 1);
  const char* NameStyle = Entry.Origin == EQD_ConsoleOrigin::Project ? "ProjectName" : "Name";
  const char* ValueStyle = Entry.bAvailable ? "Value" : "Unavailable";
  // A local entry reads like "L r.Shadow.Quality = 3", using just the first letter of the scope.
  // Label and value are escaped so that their own characters are not parsed as tags.
  return FString("<Scope>") + Scope[0] + " </><Namespace>" + FQD_ConsoleRichText::Escape(Namespace) + "</><" +
         NameStyle + ">" + FQD_ConsoleRichText::Escape(Name) + "</><Namespace> = </><" + ValueStyle + ">" +
         FQD_ConsoleRichText::Escape(Entry.Value) + "</>";
}

FString UQD_ConsoleStateWidget::EntryTooltip(const FQD_ConsoleStateEntry& Entry) {
  return Entry.Id + "\nScope: " + (Entry.bServer ? "Server" : "Local") + "\nDefault: " + Entry.DefaultValue +
         "\nOrigin: " + (Entry.Origin == EQD_ConsoleOrigin::Project ? "Tarnwick" : "Unreal") + "\n" + Entry.Detail;
}

// Sorts indices instead of copying entries. Grouping comes first, so "a.z" (key "a") precedes
// "a.b.c" (key "a.b"), although a plain comparison of the ids would reverse them.
TArray<int32> UQD_ConsoleStateWidget::SortedEntries(const TArray<FQD_ConsoleStateEntry>& Entries) {
  TArray<int32> Order(Entries.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int32>(I);
  std::stable_sort(Order.begin(), Order.end(), [&](int32 A, int32 B) {
    const FQD_ConsoleStateEntry& EA = Entries[static_cast<std::size_t>(A)];
    const FQD_ConsoleStateEntry& EB = Entries[static_cast<std::size_t>(B)];
    if (const int Key = CompareIgnoringCase(SortKey(EA.Id), SortKey(EB.Id))) return Key < 0;
    if (const int Id = CompareIgnoringCase(EA.Id, EB.Id)) return Id < 0;
    // For the same id, the local entry comes before the server one.
    if (EA.bServer != EB.bServer) return !EA.bServer;
    return A < B;
  });
  return Order;
}

void UQD_ConsoleStateWidget::Build() {
  RootBox = NewObject<USizeBox>(this);
  ChipBox = NewObject<UVerticalBox>(this);
  RootBox->SetContent(ChipBox);
  SetContent(RootBox);
  // An empty revision differs from any real one, which forces the next comparison in UpdateSummary
  // to fill the new boxes.
  CachedRevision.reset();
}

void UQD_ConsoleStateWidget::ReleaseSlateResources(bool) {
  ClearChildren();
  // UpdateSummary tests RootBox to decide whether to call Build, so it has to be cleared together
  // with ChipBox.
  RootBox = nullptr;
  ChipBox = nullptr;
  ChipCache.clear();
  CachedRevision.reset();
}

TArray<UBorder*> UQD_ConsoleStateWidget::GetChips() const {
  TArray<UBorder*> Chips;
  if (!ChipBox) return Chips;
  for (int32 I = 0; I < ChipBox->GetChildrenCount(); ++I) {
    if (auto* Chip = Cast<UBorder>(ChipBox->GetChildAt(I))) Chips.push_back(Chip);
  }
  return Chips;
}

UBorder* UQD_ConsoleStateWidget::AddChip(const FString& Markup, const FString& Tooltip,
                                         TMap<FString, UBorder*>& NewCache) {
  // The tooltip is part of the key, so a change in the default or detail alone also produces a new
  // chip.
  const FString Key = Markup + "\n" + Tooltip;
  UBorder* Chip = nullptr;
  if (auto It = ChipCache.find(Key); It != ChipCache.end()) {
    Chip = It->second;
  } else {
    // CachedWidth must already be set, which UpdateSummary does before adding chips. The 12 units
    // are the left and right padding of 6 each: a width of 300 leaves 288 for text.
    const float ChipWidth = std::max(*CachedWidth - 12.f, 1.f);
    Chip = NewObject<UBorder>(this);
    Chip->SetBrushColor(FLinearColor(0.009f, 0.013f, 0.02f, CachedOpacity.value_or(1.f)));
    Chip->SetPadding(FMargin(6.f, 3.f, 6.f, 3.f));
    Chip->SetToolTipText(FText::FromString(Tooltip));
    auto* Box = NewObject<USizeBox>(this);
    Box->SetMaxDesiredWidth(ChipWidth);
    Chip->SetContent(Box);
    auto* Text = NewObject<URichTextBlock>(this);
    ApplySummaryStyles(Text);
    Text->SetText(FText::FromString(Markup));
    Text->SetAutoWrapText(true);
    Text->SetWrapTextAt(ChipWidth);
    Box->SetContent(Text);
  }
  ChipBox->AddChild(Chip);
  NewCache[Key] = Chip;
  return Chip;
}

float UQD_ConsoleStateWidget::UpdateSummary(UQD_ConsoleSubsystem* Console, float Width, float MaximumHeight,
                                            float LayoutScale) {
  if (!Console || !Console->bStateSummary) {
    SetVisibility(ESlateVisibility::Collapsed);
    return 0.f;
  }
  if (!RootBox) Build();
  // Opacity is not a rebuild trigger. Existing chips are recoloured in place, and new ones pick up
  // CachedOpacity in AddChip.
  if (!CachedOpacity || *CachedOpacity != Console->BackgroundOpacity) {
    CachedOpacity = Console->BackgroundOpacity;
    for (const auto& [Key, Chip] : ChipCache) {
      Chip->SetBrushColor(FLinearColor(0.009f, 0.013f, 0.02f, *CachedOpacity));
    }
  }
  const float W = std::max(Width - 16.f, 1.f);
  const float Limit = std::max(MaximumHeight, 0.f);
  // The lower bound also keeps the division by Scale below from dividing by zero.
  const float Scale = std::max(LayoutScale, 0.1f);
  if (CachedRevision != Console->StateRevision || CachedWidth != W || CachedHeightLimit != Limit ||
      CachedScale != Scale) {
    ++RebuildCount;
    // The wrap width is fixed when a chip is created, so chips made for another width cannot be
    // reused.
    if (CachedWidth != W) ChipCache.clear();
    CachedRevision = Console->StateRevision;
    CachedWidth = W;
    CachedHeightLimit = Limit;
    CachedScale = Scale;
    ChipBox->ClearChildren();
    TMap<FString, UBorder*> NewCache;
    for (const int32 Index : SortedEntries(Console->StateEntries)) {
      const FQD_ConsoleStateEntry& Entry = Console->StateEntries[static_cast<std::size_t>(Index)];
      AddChip(EntryMarkup(Entry), EntryTooltip(Entry), NewCache);
    }
    if (!Console->StateStatus.IsEmpty()) {
      AddChip("<Status>" + FQD_ConsoleRichText::Escape(Console->StateStatus) + "</>", Console->StateStatus, NewCache);
    }
    // Chips not used in this rebuild are dropped with the old cache.
    ChipCache = std::move(NewCache);
    const double Desired = ChipBox->GetDesiredSize(W).Y;
    // Rounds up to a whole scaled unit and adds one as slack: a desired height of 100.3 at scale
    // 1.5 is 150.45, becomes 152, and gives about 101.33.
    const double Needed = Desired > 0.0 ? (std::ceil(Desired * Scale) + 1.0) / Scale : 0.0;
    ResultHeight = static_cast<float>(std::min<double>(Needed, Limit));
    // True only when the limit cuts into the content: with 100.3 desired, a limit of 80 sets it
    // and a limit of 200 does not.
    bScrollBarVisible = ResultHeight < Desired;
    RootBox->SetWidthOverride(W);
    RootBox->SetHeightOverride(ResultHeight);
  }
  // This visibility takes the widget itself out of hit testing but leaves its children hoverable,
  // which the chip tooltips need. Zero height collapses it.
  SetVisibility(ResultHeight > 0.f ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  return ResultHeight;
}
