/*
 * Keeps the declared tab descriptors, their content widgets, the linked switcher and the tab
 * buttons in step. Construction and a switcher change both lead to SetupTabs, which fills in
 * whatever is missing, so it can run again without doubling tabs or content. HandleTabCreation
 * then matches a new button to its descriptor by id. Destruction drops the content, so a later
 * construct makes it anew.
 */
#include "KestruneGame/UI/QD_TabListWidgetBase.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonAnimatedSwitcher.h"
#include "UI/CommonButtonBase.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_STRUCT(FQD_TabDescriptor, KestruneGame) {
  QD_PROPERTY(R, TabId, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TabText, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bHidden, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TabButtonType, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TabContentType, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CreatedTabContentWidget, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_TabButtonInterface, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_TabListWidgetBase, KestruneGame) {
  QD_PROPERTY(R, OnTabContentCreated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, PreregisteredTabInfoArray, CPF_Edit);
  QD_PROPERTY(R, PendingTabLabelInfoMap, CPF_Transient);
}

namespace {
// A null button counts as not showing, so callers can pass the result of a failed lookup straight
// in.
bool IsShowing(const UWidget* Button) {
  if (!Button) return false;
  const ESlateVisibility V = Button->GetVisibility();
  return V == ESlateVisibility::Visible || V == ESlateVisibility::HitTestInvisible ||
         V == ESlateVisibility::SelfHitTestInvisible;
}
}  // namespace

// Reports the content widgets held inside the descriptors of both containers, so that the
// collector knows they are in use.
void UQD_TabListWidgetBase::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) Collector.AddReferencedObject(Tab.CreatedTabContentWidget);
  for (auto& [Id, Tab] : PendingTabLabelInfoMap) Collector.AddReferencedObject(Tab.CreatedTabContentWidget);
}

// Copies the first descriptor with this id; without a match OutTabInfo keeps what the caller put
// in it.
bool UQD_TabListWidgetBase::GetPreregisteredTabInfo(FName TabNameId, FQD_TabDescriptor& OutTabInfo) const {
  for (const FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    if (Tab.TabId == TabNameId) {
      OutTabInfo = Tab;
      return true;
    }
  }
  return false;
}

int32 UQD_TabListWidgetBase::GetVisibleTabCount() const {
  int32 Count = 0;
  // Each bool adds 0 or 1: three tabs with one button collapsed give 2.
  for (int32 Index = 0; Index < GetTabCount(); ++Index) Count += IsShowing(GetTabButtonBaseByID(GetTabIdAtIndex(Index)));
  return Count;
}

bool UQD_TabListWidgetBase::IsTabVisible(FName TabId) const { return IsShowing(GetTabButtonBaseByID(TabId)); }

bool UQD_TabListWidgetBase::IsFirstTabActive() const {
  // First and last are places in the declared array; the empty check must come before front().
  return !PreregisteredTabInfoArray.empty() && GetActiveTab() == PreregisteredTabInfoArray.front().TabId;
}

bool UQD_TabListWidgetBase::IsLastTabActive() const {
  return !PreregisteredTabInfoArray.empty() && GetActiveTab() == PreregisteredTabInfoArray.back().TabId;
}

void UQD_TabListWidgetBase::SetTabHiddenState(FName TabNameId, bool bHidden) {
  for (FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    if (Tab.TabId == TabNameId) {
      Tab.bHidden = bHidden;
      return;
    }
  }
}

bool UQD_TabListWidgetBase::RegisterDynamicTab(const FQD_TabDescriptor& TabDescriptor) {
  if (TabDescriptor.bHidden) return true;
  // Stored before RegisterTab, so that HandleTabCreation can find the descriptor by id.
  // Registering an id that is still pending replaces its descriptor.
  PendingTabLabelInfoMap.insert_or_assign(TabDescriptor.TabId, TabDescriptor);
  return RegisterTab(TabDescriptor.TabId, TabDescriptor.TabButtonType, TabDescriptor.CreatedTabContentWidget.Get());
}

void UQD_TabListWidgetBase::NativeConstruct() {
  Super::NativeConstruct();
  SetupTabs();
}

void UQD_TabListWidgetBase::NativeDestruct() {
  for (FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    if (UWidget* Content = Tab.CreatedTabContentWidget.Get()) Content->RemoveFromParent();
    Tab.CreatedTabContentWidget = nullptr;
  }
  Super::NativeDestruct();
}

void UQD_TabListWidgetBase::HandlePreLinkedSwitcherChanged() {
  for (FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    // Only detaches the content and keeps the pointer, so SetupTabs can add the same widget to the
    // next switcher.
    if (UWidget* Content = Tab.CreatedTabContentWidget.Get()) Content->RemoveFromParent();
  }
  Super::HandlePreLinkedSwitcherChanged();
}

void UQD_TabListWidgetBase::HandlePostLinkedSwitcherChanged() {
  // Before the Slate widget is built there is nothing to set up yet; NativeConstruct calls
  // SetupTabs later.
  if (IsSlateBuilt()) SetupTabs();
  Super::HandlePostLinkedSwitcherChanged();
}

void UQD_TabListWidgetBase::SetupTabs() {
  for (FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    if (Tab.bHidden) continue;
    if (!Tab.CreatedTabContentWidget && Tab.TabContentType &&
        Tab.TabContentType.Get()->IsChildOf(UCommonUserWidget::StaticClass())) {
      ULocalPlayer* Player = GetOwningLocalPlayer();
      auto* Content = CreateWidget<UCommonUserWidget>(Player ? static_cast<UObject*>(Player) : static_cast<UObject*>(this),
                                                      Tab.TabContentType.Get());
      // Stored before the broadcasts, so a listener that asks GetPreregisteredTabInfo already gets
      // the widget.
      Tab.CreatedTabContentWidget = Content;
      OnTabContentCreatedNative.Broadcast(Tab.TabId, Content);
      OnTabContentCreated.Broadcast(Tab.TabId, Content);
    }
    // Looked at on every pass, not just after creation: content kept across a switcher change has
    // to be added to the new switcher.
    if (UCommonAnimatedSwitcher* Switcher = GetLinkedSwitcher();
        Switcher && Tab.CreatedTabContentWidget && !Switcher->HasWidget(Tab.CreatedTabContentWidget.Get())) {
      Switcher->AddChild(Tab.CreatedTabContentWidget.Get());
    }
    // A tab that already has its button is not registered a second time.
    if (!GetTabButtonBaseByID(Tab.TabId)) {
      RegisterTab(Tab.TabId, Tab.TabButtonType, Tab.CreatedTabContentWidget.Get());
    }
  }
}

void UQD_TabListWidgetBase::HandleTabCreation(FName TabNameId, UCommonButtonBase* TabButton) {
  Super::HandleTabCreation(TabNameId, TabButton);
  const FQD_TabDescriptor* Descriptor = nullptr;
  for (const FQD_TabDescriptor& Tab : PreregisteredTabInfoArray) {
    if (Tab.TabId == TabNameId) {
      Descriptor = &Tab;
      break;
    }
  }
  // The pending map is searched only for ids that are not declared, so a declared tab wins over a
  // dynamic one with the same id.
  if (!Descriptor) {
    auto It = PendingTabLabelInfoMap.find(TabNameId);
    if (It != PendingTabLabelInfoMap.end()) Descriptor = &It->second;
  }
  if (Descriptor) {
    if (auto* Labelled = dynamic_cast<IQD_TabButtonInterface*>(TabButton)) Labelled->SetTabLabelInfo_Implementation(*Descriptor);
  }
  K2_SetupTab(TabNameId, TabButton);
  // Must stay last: Descriptor may point into this map, and the script event can still read the
  // pending entry. For a declared tab the erase usually finds nothing.
  PendingTabLabelInfoMap.erase(TabNameId);
}
