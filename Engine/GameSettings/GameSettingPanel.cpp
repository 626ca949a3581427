/*
 * Turns one collection of settings into a column of row widgets and keeps track of the selected
 * setting. SetSettingCollection leads to RefreshList, which releases the old rows, has AddRow make
 * a row for each setting to be listed, then settles the selection. On each tick UpdateSelection
 * looks for a row in use and hands its setting to SelectSetting, which moves the highlight and
 * fills the description. The collection and the selection are weak references, so only the rows
 * are kept alive from here.
 */
#include "GameSettings/GameSettingPanel.h"

#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingValueDiscreteDynamic.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UGameSettingPanel, QDGameSettings) {}

// Default row classes, keyed by setting class. The lookup takes the nearest class, so the switch
// registered for the Bool class wins over whatever its super classes have.
UGameSettingPanel::UGameSettingPanel() {
  EntryClasses[UGameSettingCollection::StaticClass()] = UGameSettingListEntry_Heading::StaticClass();
  EntryClasses[UGameSettingValueDiscrete::StaticClass()] = UGameSettingListEntrySetting_Discrete::StaticClass();
  EntryClasses[UGameSettingValueDiscreteDynamic_Bool::StaticClass()] = UGameSettingListEntrySetting_Switch::StaticClass();
  EntryClasses[UGameSettingValueScalarDynamic::StaticClass()] = UGameSettingListEntrySetting_Scalar::StaticClass();
  EntryClasses[UGameSettingAction::StaticClass()] = UGameSettingListEntrySetting_Action::StaticClass();
}

void UGameSettingPanel::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Entries);
}

void UGameSettingPanel::BuildWidgetTree() {
  auto* Root = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Panel"));
  Box_Entries = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Entries"));
  Text_Description = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Description"));
  Root->AddChildToVerticalBox(Box_Entries)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.f));
  Root->AddChildToVerticalBox(Text_Description);
  WidgetTree->RootWidget = Root;
}

// Walks from the setting's own class up through its super classes and stops at the first one
// registered. A null row class registered for a class also stops the walk, and AddRow then leaves
// such settings without a row.
UClass* UGameSettingPanel::GetEntryClassForSetting(const UGameSetting* Setting) const {
  for (const UClass* Class = Setting ? Setting->GetClass() : nullptr; Class; Class = Class->GetSuperClass()) {
    const auto It = EntryClasses.find(const_cast<UClass*>(Class));
    if (It != EntryClasses.end()) return It->second;
  }
  return nullptr;
}

// Drops the selection before rebuilding, so the collection starts with nothing selected; calling
// RefreshList alone keeps it.
void UGameSettingPanel::SetSettingCollection(UGameSettingCollection* InCollection) {
  Collection = InCollection;
  Selected = nullptr;
  RefreshList();
}

// Each row is told of its release while Entries still holds it; only then are the references and
// the box's children dropped.
void UGameSettingPanel::ReleaseEntries() {
  for (const TObjectPtr<UGameSettingListEntryBase>& Entry : Entries) {
    if (Entry) Entry->NativeOnEntryReleased();
  }
  Entries.clear();
  if (Box_Entries) Box_Entries->ClearChildren();
}

void UGameSettingPanel::RefreshList() {
  Initialize();
  ReleaseEntries();
  const UGameSettingCollection* Current = Collection.Get();
  if (!Current) return;
  for (UGameSetting* Setting : Current->GetChildSettings()) {
    // Skipping a hidden section here skips its settings too, even those visible in themselves.
    if (!Setting->GetEditState().IsVisible()) continue;
    AddRow(Setting);
    // A section lists its own settings under its heading; a page is opened, not listed.
    const auto* Section = Cast<UGameSettingCollection>(Setting);
    if (!Section || Section->IsSelectable()) continue;
    // Goes one level deep: a section inside this section gets its heading row, but its own
    // settings are not listed.
    for (UGameSetting* Child : Section->GetChildSettings()) {
      if (Child->GetEditState().IsVisible()) AddRow(Child);
    }
  }
  // A selected setting still listed keeps its selection (and its description) over a rebuild.
  UGameSetting* StillListed = Selected.Get() && FindEntryForSetting(Selected.Get()) ? Selected.Get() : nullptr;
  // Called even when the selection stays, because the rows are new and the description may have to
  // change with the edit state.
  SelectSetting(StillListed);
}

void UGameSettingPanel::AddRow(UGameSetting* Setting) {
  UClass* EntryClass = GetEntryClassForSetting(Setting);
  if (!EntryClass || !Box_Entries) return;
  auto* Entry = CreateWidget<UGameSettingListEntryBase>(this, EntryClass);
  if (!Entry) return;
  Entry->SetOwningLocalPlayer(GetOwningLocalPlayer());
  Entry->Initialize();
  Entry->SetSetting(Setting);
  Entry->SetSelectedInternal(Setting == Selected.Get());
  Entries.emplace_back(Entry);
  Box_Entries->AddChildToVerticalBox(Entry);
}

// A null setting would match a row whose setting is already gone, since both sides are then null;
// RefreshList therefore tests the selection before asking.
UGameSettingListEntryBase* UGameSettingPanel::FindEntryForSetting(const UGameSetting* Setting) const {
  for (const TObjectPtr<UGameSettingListEntryBase>& Entry : Entries) {
    if (Entry && Entry->GetSetting() == Setting) return Entry.Get();
  }
  return nullptr;
}

void UGameSettingPanel::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  UpdateSelection();
}

// Two passes over the rows, focus first: with row 2 focused and row 5 hovered, the first pass
// finds row 2 and the second never runs.
void UGameSettingPanel::UpdateSelection() {
  UGameSettingListEntryBase* Wanted = nullptr;
  for (const bool bByFocus : {true, false}) {
    for (const TObjectPtr<UGameSettingListEntryBase>& Entry : Entries) {
      if (!Entry || Cast<UGameSettingListEntry_Heading>(Entry.Get()) || !Entry->GetSetting()) continue;
      if (bByFocus ? Entry->HasFocusedDescendants() : Entry->IsHovered()) {
        Wanted = Entry.Get();
        break;
      }
    }
    if (Wanted) break;
  }
  // Acts only on a change, so the description is not set again on every frame.
  if (Wanted && Wanted->GetSetting() != Selected.Get()) SelectSetting(Wanted->GetSetting());
}

void UGameSettingPanel::SelectSetting(UGameSetting* Setting) {
  Selected = Setting;
  for (const TObjectPtr<UGameSettingListEntryBase>& Entry : Entries) {
    if (Entry) Entry->SetSelectedInternal(Setting && Entry->GetSetting() == Setting);
  }
  if (!Text_Description) return;
  FText Description = Setting ? Setting->GetDescriptionRichText() : FText();
  // For a disabled setting the first reason replaces the description; without any reason the
  // description stays.
  if (Setting && !Setting->GetEditState().IsEnabled() && !Setting->GetEditState().DisabledReasons.empty()) {
    Description = Setting->GetEditState().DisabledReasons.front();
  }
  Text_Description->SetText(Description);
}
