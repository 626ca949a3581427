#pragma once
// UQD_TabListWidgetBase: the game's tab list. Tabs declared in the widget (preregistered) are
// registered, with their content made once from a class, at every construct and whenever the
// linked switcher changes; tabs registered from scripts (dynamic) wait in a pending map until
// their button exists. Tab buttons that implement IQD_TabButtonInterface are labelled from the
// tab's descriptor.

#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "UI/CommonTabListWidgetBase.h"
#include "UI/SlateTypes.h"

class UCommonButtonBase;

struct FQD_TabDescriptor {
  QD_STRUCT(FQD_TabDescriptor)
  FName TabId;
  FText TabText;
  FSlateBrush IconBrush;
  bool bHidden = false;
  TSubclassOf<UCommonButtonBase> TabButtonType;
  TSubclassOf<UCommonUserWidget> TabContentType;
  TObjectPtr<UWidget> CreatedTabContentWidget;
};

class UQD_TabButtonInterface : public UInterface {
  QD_CLASS(UQD_TabButtonInterface, UInterface)
};
class IQD_TabButtonInterface {
 public:
  virtual ~IQD_TabButtonInterface() = default;
  // Shows the descriptor on the button (script-overridable).
  virtual void SetTabLabelInfo_Implementation(const FQD_TabDescriptor& TabDescriptor) {}
};

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnTabContentCreatedNative, FName, UCommonUserWidget*);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnTabContentCreated, FName, TabId, UCommonUserWidget*, TabWidget);

class UQD_TabListWidgetBase : public UCommonTabListWidgetBase {
  QD_CLASS(UQD_TabListWidgetBase, UCommonTabListWidgetBase)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  bool GetPreregisteredTabInfo(FName TabNameId, FQD_TabDescriptor& OutTabInfo) const;
  int32 GetVisibleTabCount() const;
  bool IsTabVisible(FName TabId) const;
  bool IsFirstTabActive() const;
  bool IsLastTabActive() const;
  // Marks the declared tab; takes effect at the next setup (construct or switcher change).
  void SetTabHiddenState(FName TabNameId, bool bHidden);
  bool RegisterDynamicTab(const FQD_TabDescriptor& TabDescriptor);

  FOnTabContentCreated OnTabContentCreated;
  FOnTabContentCreatedNative OnTabContentCreatedNative;
  TArray<FQD_TabDescriptor> PreregisteredTabInfoArray;
  const TMap<FName, FQD_TabDescriptor>& GetPendingTabLabelInfoMap() const { return PendingTabLabelInfoMap; }

 protected:
  void NativeConstruct() override;
  void NativeDestruct() override;
  void HandlePreLinkedSwitcherChanged() override;
  void HandlePostLinkedSwitcherChanged() override;
  void HandleTabCreation(FName TabNameId, UCommonButtonBase* TabButton) override;
  // Script event for every created tab button.
  virtual void K2_SetupTab(FName TabId, UCommonButtonBase* TabButton) {}

 private:
  void SetupTabs();
  TMap<FName, FQD_TabDescriptor> PendingTabLabelInfoMap;
};
