/*
 * Runs a row of tab buttons in which one tab at a time is active, and can drive a linked switcher.
 * RegisterTab creates a button whose click leads to SelectTabByID, which updates the buttons, the
 * switcher and the listeners in that order. Tabs is the shared record, and lookups, selection and
 * removal go through a tab's name, which is why names must be unique.
 */
#include "UI/CommonTabListWidgetBase.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonAnimatedSwitcher.h"
#include "UI/CommonButtonBase.h"
#include "UI/PanelWidget.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UCommonTabListWidgetBase, CommonUI) {}

void UCommonTabListWidgetBase::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Buttons and contents sit inside plain FTab entries, so each is reported to the collector by
  // hand.
  for (FTab& Tab : Tabs) {
    Collector.AddReferencedObject(Tab.Button);
    Collector.AddReferencedObject(Tab.Content);
  }
}

void UCommonTabListWidgetBase::BuildWidgetTree() {
  TabButtonBox = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("TabButtonBox"));
  WidgetTree->RootWidget = TabButtonBox;
  bSlateBuilt = true;
}

bool UCommonTabListWidgetBase::RegisterTab(FName TabNameID, TSubclassOf<UCommonButtonBase> ButtonWidgetType,
                                           UWidget* ContentWidget, int32 TabIndex) {
  if (TabNameID.IsNone() || !ButtonWidgetType || GetTabButtonBaseByID(TabNameID)) return false;
  auto* Button = CreateWidget<UCommonButtonBase>(GetOwningLocalPlayer() ? static_cast<UObject*>(GetOwningLocalPlayer())
                                                                        : static_cast<UObject*>(this),
                                                 ButtonWidgetType.Get());
  if (!Button) return false;
  FTab Tab{TabNameID, Button, ContentWidget};
  // A negative or too large index means the end. With three tabs, -1 and 5 both give 3, while 1
  // inserts before the second entry.
  const int32 Index = TabIndex < 0 || TabIndex > Num(Tabs) ? Num(Tabs) : TabIndex;
  Tabs.insert(Tabs.begin() + Index, Tab);
  Button->SetIsSelectable(true);
  // Captures the name and not the index, because later insertions and removals shift positions in
  // Tabs.
  Button->OnClicked().AddWeakLambda(this, [this, TabNameID](UCommonButtonBase*) { SelectTabByID(TabNameID); });
  // The entry is already in Tabs here, so an override of this hook can find the tab by its name.
  HandleTabCreation(TabNameID, Button);
  if (TabButtonBox) TabButtonBox->AddChild(Button);
  // The first tab selects itself, without click feedback as nobody clicked. The same happens to
  // the next tab registered after the active one was removed.
  if (ActiveTabID.IsNone()) SelectTabByID(TabNameID, true);
  return true;
}

bool UCommonTabListWidgetBase::RemoveTab(FName TabNameID) {
  auto It = std::find_if(Tabs.begin(), Tabs.end(), [TabNameID](const FTab& T) { return T.Id == TabNameID; });
  if (It == Tabs.end()) return false;
  if (UCommonButtonBase* Button = It->Button.Get()) Button->RemoveFromParent();
  Tabs.erase(It);
  // No neighbour is selected in its place and OnTabSelected is not raised; the list simply has no
  // active tab.
  if (ActiveTabID == TabNameID) ActiveTabID = FName();
  return true;
}

// RemoveTab takes the name by value, so it stays usable while the entry it came from is erased.
void UCommonTabListWidgetBase::RemoveAllTabs() {
  while (!Tabs.empty()) RemoveTab(Tabs.front().Id);
}

FName UCommonTabListWidgetBase::GetTabIdAtIndex(int32 Index) const {
  return IsValidIndex(Tabs, Index) ? Tabs[static_cast<std::size_t>(Index)].Id : FName();
}

UCommonButtonBase* UCommonTabListWidgetBase::GetTabButtonBaseByID(FName TabNameID) const {
  for (const FTab& Tab : Tabs) {
    if (Tab.Id == TabNameID) return Tab.Button.Get();
  }
  return nullptr;
}

// Selecting the tab that is already active runs everything again, broadcast included. An unknown
// name returns false and leaves the current selection alone.
bool UCommonTabListWidgetBase::SelectTabByID(FName TabNameID, bool bSuppressClickFeedback) {
  auto It = std::find_if(Tabs.begin(), Tabs.end(), [TabNameID](const FTab& T) { return T.Id == TabNameID; });
  if (It == Tabs.end()) return false;
  ActiveTabID = TabNameID;
  for (FTab& Tab : Tabs) {
    if (Tab.Button) Tab.Button->SetIsSelected(Tab.Id == TabNameID, !bSuppressClickFeedback);
  }
  // A tab without content still becomes active and is broadcast; the switcher just keeps showing
  // what it had.
  if (UCommonAnimatedSwitcher* Switcher = LinkedSwitcher.Get(); Switcher && It->Content) {
    Switcher->SetActiveWidget(It->Content.Get(), false);
  }
  OnTabSelected.Broadcast(TabNameID);
  return true;
}

void UCommonTabListWidgetBase::SetLinkedSwitcher(UCommonAnimatedSwitcher* CommonSwitcher) {
  if (LinkedSwitcher.Get() == CommonSwitcher) return;
  // The first hook still sees the old switcher through GetLinkedSwitcher, the second sees the new
  // one.
  HandlePreLinkedSwitcherChanged();
  LinkedSwitcher = CommonSwitcher;
  HandlePostLinkedSwitcherChanged();
}

UCommonAnimatedSwitcher* UCommonTabListWidgetBase::GetLinkedSwitcher() const { return LinkedSwitcher.Get(); }
