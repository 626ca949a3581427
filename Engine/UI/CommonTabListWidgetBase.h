#pragma once
// UCommonTabListWidgetBase: tabs by id, each a button (made from a class, in a row) and an
// optional content widget that a linked switcher shows while the tab is active. Clicking a
// tab's button makes it active.

#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "UI/CommonActivatableWidget.h"

class UCommonAnimatedSwitcher;
class UCommonButtonBase;
class UHorizontalBox;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnTabSelected, FName);

class UCommonTabListWidgetBase : public UCommonUserWidget {
  QD_CLASS(UCommonTabListWidgetBase, UCommonUserWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // False for a taken id or a class that is not a button. TabIndex < 0 appends.
  bool RegisterTab(FName TabNameID, TSubclassOf<UCommonButtonBase> ButtonWidgetType, UWidget* ContentWidget,
                   int32 TabIndex = -1);
  bool RemoveTab(FName TabNameID);
  void RemoveAllTabs();
  int32 GetTabCount() const { return Num(Tabs); }
  FName GetTabIdAtIndex(int32 Index) const;
  UCommonButtonBase* GetTabButtonBaseByID(FName TabNameID) const;
  bool SelectTabByID(FName TabNameID, bool bSuppressClickFeedback = false);
  FName GetActiveTab() const { return ActiveTabID; }

  void SetLinkedSwitcher(UCommonAnimatedSwitcher* CommonSwitcher);
  UCommonAnimatedSwitcher* GetLinkedSwitcher() const;
  FOnTabSelected OnTabSelected;

 protected:
  void BuildWidgetTree() override;
  // After a tab's button is made (and before it shows).
  virtual void HandleTabCreation(FName TabNameID, UCommonButtonBase* TabButton) {}
  virtual void HandlePreLinkedSwitcherChanged() {}
  virtual void HandlePostLinkedSwitcherChanged() {}
  bool IsSlateBuilt() const { return bSlateBuilt; }

  UHorizontalBox* TabButtonBox = nullptr;

 private:
  struct FTab {
    FName Id;
    TObjectPtr<UCommonButtonBase> Button;
    TObjectPtr<UWidget> Content;
  };
  TArray<FTab> Tabs;
  FName ActiveTabID;
  TWeakObjectPtr<UCommonAnimatedSwitcher> LinkedSwitcher;
  bool bSlateBuilt = false;
};
