/*
 * Defines the gameplay tags that C++ code refers to by variable instead of by text, and gathers
 * them in one list. Each definition is a global object built during static initialisation, which
 * is how its tag gets registered without a call from the module's start-up. GetAllNativeTags then
 * hands out pointers to those same objects, so code can walk the whole set without knowing the
 * single names. The definitions and the list are kept in step by hand: a new tag needs an entry in
 * both.
 */
#include "KestruneGame/Core/KestruneGameplayTags.h"

namespace KestruneGameplayTags {
// Each variable name is TAG_ plus the tag text with its dots turned into underscores, so
// "Ability.ActivateFail.Cost" becomes TAG_Ability_ActivateFail_Cost. The compiler does not compare
// the two, so a typing slip in the string still builds and registers a different tag. The dots
// also form the hierarchy: "Customization.Slot.Hat" lies under "Customization.Slot", and a parent
// match on the latter finds it. Renaming a string therefore affects content that uses the old
// text, while renaming a variable affects only C++ code.
UE_DEFINE_GAMEPLAY_TAG(TAG_Ability_ActivateFail_Cost, "Ability.ActivateFail.Cost")
UE_DEFINE_GAMEPLAY_TAG_COMMENT(TAG_ActorBudgetSource_Biome, "ActorBudgetSource.Biome", "Budgets for actor spawning based on biome distribution.")
UE_DEFINE_GAMEPLAY_TAG_COMMENT(TAG_ActorBudgetSource_Location, "ActorBudgetSource.Location", "Actor budget source that uses locations as a basis for calculating budget.")
UE_DEFINE_GAMEPLAY_TAG(TAG_BehaviorTree_Internal_GameplayAsyncReady, "BehaviorTree.Internal.GameplayAsyncReady")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Gender_Any, "Customization.Gender.Any")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Gender_Female, "Customization.Gender.Female")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Gender_Male, "Customization.Gender.Male")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Accessory, "Customization.Slot.Accessory")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Back, "Customization.Slot.Back")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Body, "Customization.Slot.Body")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_ClothingBottom, "Customization.Slot.ClothingBottom")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_ClothingTop, "Customization.Slot.ClothingTop")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_FacialHair, "Customization.Slot.FacialHair")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Hair, "Customization.Slot.Hair")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Hat, "Customization.Slot.Hat")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Head, "Customization.Slot.Head")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_Skin, "Customization.Slot.Skin")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_UnderwearBottom, "Customization.Slot.UnderwearBottom")
UE_DEFINE_GAMEPLAY_TAG(TAG_Customization_Slot_UnderwearTop, "Customization.Slot.UnderwearTop")
UE_DEFINE_GAMEPLAY_TAG(TAG_Gameplay_AbilityInputBlocked, "Gameplay.AbilityInputBlocked")
UE_DEFINE_GAMEPLAY_TAG(TAG_Platform_Trait_BinauralSettingControlledByOS, "Platform.Trait.BinauralSettingControlledByOS")
UE_DEFINE_GAMEPLAY_TAG(TAG_Platform_Trait_NeedsBrightnessAdjustment, "Platform.Trait.NeedsBrightnessAdjustment")
UE_DEFINE_GAMEPLAY_TAG(TAG_Platform_Trait_SupportsBackgroundAudio, "Platform.Trait.SupportsBackgroundAudio")
UE_DEFINE_GAMEPLAY_TAG(TAG_Platform_Trait_SupportsWindowedMode, "Platform.Trait.SupportsWindowedMode")
UE_DEFINE_GAMEPLAY_TAG(TAG_Vuzare, "Vuzare")
UE_DEFINE_GAMEPLAY_TAG(TAG_Triggers_DialogueFinished, "Triggers.DialogueFinished")
UE_DEFINE_GAMEPLAY_TAG(TAG_Triggers_Gather, "Triggers.Gather")
UE_DEFINE_GAMEPLAY_TAG(TAG_Triggers_Tags_Granted, "Triggers.Tags.Granted")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_EquipmentHotbar, "UI.HUD.EquipmentHotbar")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_Shortcut_Crafting, "UI.HUD.Shortcut.Crafting")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_Shortcut_FieldGuide, "UI.HUD.Shortcut.FieldGuide")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_Shortcut_Inventory, "UI.HUD.Shortcut.Inventory")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_Shortcut_QuestJournal, "UI.HUD.Shortcut.QuestJournal")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_WidgetSelector_Crafting, "UI.HUD.WidgetSelector.Crafting")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_WidgetSelector_FieldGuide, "UI.HUD.WidgetSelector.FieldGuide")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_WidgetSelector_Inventory, "UI.HUD.WidgetSelector.Inventory")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_HUD_WidgetSelector_QuestJournal, "UI.HUD.WidgetSelector.QuestJournal")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_Layer_Modal, "UI.Layer.Modal")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_Map_Pin_FoundDruvel, "UI.Map.Pin.FoundDruvel")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_Map_Pin_LostDruvelSearchArea, "UI.Map.Pin.LostDruvelSearchArea")
UE_DEFINE_GAMEPLAY_TAG(TAG_UI_Map_Pin_SearchArea, "UI.Map.Pin.SearchArea")

const TArray<const FNativeGameplayTag*>& GetAllNativeTags() {
  // Built once, on the first call, and shared by all later calls; C++ makes that first
  // initialisation thread-safe. It stores addresses, not copies, which is valid even if a call
  // comes during static initialisation, but a tag must not be read through its pointer before its
  // own constructor has run. Entries follow the order of the definitions above, which makes a
  // missing one easier to spot. A tag left out here still registers and works by its variable, yet
  // anything that walks this list silently skips it.
  static const TArray<const FNativeGameplayTag*> All = {
      &TAG_Ability_ActivateFail_Cost,
      &TAG_ActorBudgetSource_Biome,
      &TAG_ActorBudgetSource_Location,
      &TAG_BehaviorTree_Internal_GameplayAsyncReady,
      &TAG_Customization_Gender_Any,
      &TAG_Customization_Gender_Female,
      &TAG_Customization_Gender_Male,
      &TAG_Customization_Slot_Accessory,
      &TAG_Customization_Slot_Back,
      &TAG_Customization_Slot_Body,
      &TAG_Customization_Slot_ClothingBottom,
      &TAG_Customization_Slot_ClothingTop,
      &TAG_Customization_Slot_FacialHair,
      &TAG_Customization_Slot_Hair,
      &TAG_Customization_Slot_Hat,
      &TAG_Customization_Slot_Head,
      &TAG_Customization_Slot_Skin,
      &TAG_Customization_Slot_UnderwearBottom,
      &TAG_Customization_Slot_UnderwearTop,
      &TAG_Gameplay_AbilityInputBlocked,
      &TAG_Platform_Trait_BinauralSettingControlledByOS,
      &TAG_Platform_Trait_NeedsBrightnessAdjustment,
      &TAG_Platform_Trait_SupportsBackgroundAudio,
      &TAG_Platform_Trait_SupportsWindowedMode,
      &TAG_Vuzare,
      &TAG_Triggers_DialogueFinished,
      &TAG_Triggers_Gather,
      &TAG_Triggers_Tags_Granted,
      &TAG_UI_HUD_EquipmentHotbar,
      &TAG_UI_HUD_Shortcut_Crafting,
      &TAG_UI_HUD_Shortcut_FieldGuide,
      &TAG_UI_HUD_Shortcut_Inventory,
      &TAG_UI_HUD_Shortcut_QuestJournal,
      &TAG_UI_HUD_WidgetSelector_Crafting,
      &TAG_UI_HUD_WidgetSelector_FieldGuide,
      &TAG_UI_HUD_WidgetSelector_Inventory,
      &TAG_UI_HUD_WidgetSelector_QuestJournal,
      &TAG_UI_Layer_Modal,
      &TAG_UI_Map_Pin_FoundDruvel,
      &TAG_UI_Map_Pin_LostDruvelSearchArea,
      &TAG_UI_Map_Pin_SearchArea,
  };
  // The reference stays valid after the call because the array is static. The pointers are never
  // null and belong to the globals above, so callers must not delete them.
  return All;
}
}  // namespace KestruneGameplayTags
