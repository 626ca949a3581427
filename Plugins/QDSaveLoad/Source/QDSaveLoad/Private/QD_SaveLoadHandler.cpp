/*
 * Finds the handler that serves an object's class and runs its hooks around saving and loading. A
 * save object looks first among the handlers it already made, then in the ClassesToSave setting,
 * and remembers misses as well as hits. The base handler forwards its hooks to Blueprint events
 * where a script implements them. The ability-system handler instead stores attribute values in
 * the object's JSON record and applies them again on load.
 */
#include "QD_SaveLoadHandler.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Property.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveTypes.h"

QD_IMPLEMENT_CLASS(UQD_SaveLoadHandler, QDSaveLoad) {
  const EFunctionFlags Event = FUNC_Native | FUNC_BlueprintEvent | FUNC_Const;
  QD_FUNCTION(R, K2_CanSave, Event, {"ObjectToSave"});
  QD_FUNCTION(R, K2_PrepareSave, Event, {"ObjectToSave"});
  QD_FUNCTION(R, K2_OnSaved, Event, {"SavedObject"});
  QD_FUNCTION(R, K2_OnLoaded, Event, {"LoadedObject"});
  QD_FUNCTION(R, K2_ValidateSave, Event, {"Object"});
  QD_FUNCTION(R, K2_ValidateLoaded, Event, {"Object"});
  QD_FUNCTION(R, GetSaveLoadObject,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

void UQD_SaveLoadHandler::PostInitProperties() {
  Super::PostInitProperties();
  // Worked out once: the hooks ask these flags for every saved and loaded object.
  bImplementsCanSave = IsImplementedByScript("K2_CanSave");
  bImplementsPrepareSave = IsImplementedByScript("K2_PrepareSave");
  bImplementsOnSaved = IsImplementedByScript("K2_OnSaved");
  bImplementsOnLoaded = IsImplementedByScript("K2_OnLoaded");
}

// Finding the function is not enough, because the lookup also reaches the native declaration
// inherited from the base handler. Only a function owned by another class counts as implemented.
// Classes not compiled from a Blueprint answer false at once.
bool UQD_SaveLoadHandler::IsImplementedByScript(const char* FunctionName) const {
  const UClass* Class = GetClass();
  if (!Class || !Class->HasAnyClassFlags(CLASS_CompiledFromBlueprint)) return false;
  const UFunction* Function = Class->FindFunctionByName(FName(FunctionName));
  return IsValid(Function) && Function->GetOuterUClass() != UQD_SaveLoadHandler::StaticClass();
}

// Without a script implementation the answer is yes, so a handler does not block saving merely by
// existing.
bool UQD_SaveLoadHandler::CanSave(UObject* Object) { return !bImplementsCanSave || K2_CanSave(Object); }

// The JSON record is not handed on to the script event; only native overrides get to see it. The
// same holds for OnSaved and OnLoaded.
void UQD_SaveLoadHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>&) {
  if (bImplementsPrepareSave) K2_PrepareSave(Object);
}

void UQD_SaveLoadHandler::OnSaved(UObject* Object, const TSharedPtr<FJsonObject>&) {
  if (bImplementsOnSaved) K2_OnSaved(Object);
}

void UQD_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>&) {
  if (bImplementsOnLoaded) K2_OnLoaded(Object);
}

// Works because CreateSaveLoadHandler makes the handler with the save object as its outer. The
// result is null for a handler created under something else.
UQD_SaveLoadObject* UQD_SaveLoadHandler::GetSaveLoadObject() const { return GetTypedOuter<UQD_SaveLoadObject>(); }

// ---- Ability-system components ----------------------------------------------------------------

QD_IMPLEMENT_CLASS(UQD_SaveLoadHandler_ASC, QDSaveLoad) {}

// An object of another type casts to null, which SaveAttributes ignores.
void UQD_SaveLoadHandler_ASC::OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  QD_SaveLoad::SaveAttributes(Cast<UAbilitySystemComponent>(Object), Record);
}

void UQD_SaveLoadHandler_ASC::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  QD_SaveLoad::LoadAttributes(Cast<UAbilitySystemComponent>(Object), Record);
}

namespace {
// Saving and loading must build the same key. If the naming changes, older saves no longer match
// and the attributes keep their current values on load.
FString AttributeKey(const FGameplayAttribute& Attribute) {
  if (!Attribute.GetName().IsEmpty()) return Attribute.GetName();
  const FProperty* Property = Attribute.GetUProperty();
  return Property ? Property->GetName() : FString("none");
}

// Opting in is done with the SaveGame flag on the attribute's property. An attribute without a
// property is neither saved nor loaded.
bool IsSavedAttribute(const FGameplayAttribute& Attribute) {
  const FProperty* Property = Attribute.GetUProperty();
  return Property && Property->HasAnyPropertyFlags(CPF_SaveGame);
}
}  // namespace

namespace QD_SaveLoad {
void SaveAttributes(const UAbilitySystemComponent* AbilitySystem, const TSharedPtr<FJsonObject>& Record) {
  if (!IsValid(AbilitySystem) || !Record) return;
  TArray<FGameplayAttribute> Attributes;
  AbilitySystem->GetAllAttributes(Attributes);
  auto Saved = MakeShared<FJsonObject>();
  for (const FGameplayAttribute& Attribute : Attributes) {
    if (!IsSavedAttribute(Attribute)) continue;
    // The base value is stored rather than the current one, so temporary effects active at save
    // time do not become permanent after a load.
    const double Base = Attribute.IsSystemAttribute() ? 0.0 : AbilitySystem->GetNumericAttributeBase(Attribute);
    Saved->SetNumberField(AttributeKey(Attribute), Base);
  }
  if (!Saved->IsEmpty()) Record->SetObjectField("Attributes", Saved);
}

void LoadAttributes(UAbilitySystemComponent* AbilitySystem, const TSharedPtr<FJsonObject>& Record) {
  const TSharedPtr<FJsonObject> Saved = Record ? Record->GetObjectField("Attributes") : nullptr;
  if (!IsValid(AbilitySystem) || !Saved) return;
  TArray<FGameplayAttribute> Attributes;
  AbilitySystem->GetAllAttributes(Attributes);
  for (const FGameplayAttribute& Attribute : Attributes) {
    double Value = 0.0;
    // An attribute added after the save keeps its own value rather than dropping to 0.
    if (!IsSavedAttribute(Attribute) || !Saved->TryGetNumberField(AttributeKey(Attribute), Value)) continue;
    // Override replaces the value, so loading the same record twice gives the same result, where
    // an additive operation would stack. The JSON number is narrowed from double to float here.
    AbilitySystem->ApplyModToAttribute(Attribute, EGameplayModOp::Override, static_cast<float>(Value));
  }
}
}  // namespace QD_SaveLoad

// ---- Lookup -----------------------------------------------------------------------------------

UQD_SaveLoadHandler* UQD_SaveLoadObject::GetSaveLoadHandler(const UObject* Object) {
  // Returns null for an invalid object or when no settings entry fits its class. The order is
  // cached handlers, remembered misses, then the settings.
  if (!IsValid(Object)) return nullptr;
  const UClass* ObjectClass = Object->GetClass();
  for (const auto& [Class, Handler] : SaveLoadHandlers) {
    // IsChildOf also holds for the class itself, so this covers both an exact match and a handler
    // cached for a parent class.
    if (Class && ObjectClass->IsChildOf(Class.Get())) return Handler.Get();
  }
  const UQD_SaveSettings* Settings = GetSaveSettings();
  // A miss is stamped with the number of known classes and of settings entries. Soft references
  // resolve only once their class is in memory, so a later load can turn a miss into a hit: a miss
  // noted at 500 classes is looked up again at 501.
  const FNoHandler Now{TWeakObjectPtr<UClass>(const_cast<UClass*>(ObjectClass)), GetAllClasses().size(),
                       Settings ? Settings->ClassesToSave.size() : 0};
  // The class is compared through the weak pointer as well, because a new class may be allocated
  // at the address of a destroyed one and must not inherit its miss.
  if (const auto Known = ClassesWithoutHandler.find(ObjectClass);
      Known != ClassesWithoutHandler.end() && Known->second.Class.Get() == ObjectClass &&
      Known->second.NumClasses == Now.NumClasses && Known->second.NumEntries == Now.NumEntries) {
    return nullptr;
  }
  UQD_SaveLoadHandler* Handler = QD_SaveLoad::CreateSaveLoadHandler(Settings, this, Object);
  if (!Handler) {
    ClassesWithoutHandler.insert_or_assign(ObjectClass, Now);
    return nullptr;
  }
  // Cached under the object's own class, so later objects of its subclasses reuse it.
  ClassesWithoutHandler.erase(ObjectClass);
  SaveLoadHandlers.insert_or_assign(TObjectPtr<UClass>(const_cast<UClass*>(ObjectClass)), TObjectPtr<UQD_SaveLoadHandler>(Handler));
  return Handler;
}

namespace QD_SaveLoad {
// Entries are tried in settings order and the first one with a matching class and a usable handler
// wins, so their order matters where classes are related.
UQD_SaveLoadHandler* CreateSaveLoadHandler(const UQD_SaveSettings* Settings, UQD_SaveLoadObject* SaveLoadObject,
                                           const UObject* Object) {
  if (!Settings || !IsValid(Object)) return nullptr;
  const UClass* ObjectClass = Object->GetClass();
  for (const FSaveLoadHandlerInfo& Info : Settings->ClassesToSave) {
    if (Info.Class.IsNull() || Info.Handler.IsNull()) continue;
    // Soft references resolve only to classes already in memory; nothing is loaded here.
    const UClass* Saved = Info.Class.Get();
    if (!Saved || !ObjectClass->IsChildOf(Saved)) continue;
    UClass* HandlerClass = Info.Handler.Get();
    if (IsValid(HandlerClass) && HandlerClass->IsChildOf(UQD_SaveLoadHandler::StaticClass())) {
      // The save object becomes the outer, which GetSaveLoadObject needs to find its way back.
      return NewObject<UQD_SaveLoadHandler>(SaveLoadObject, HandlerClass);
    }
    // The search goes on after this warning, so a later matching entry can still supply a handler.
    // If none does, the miss noted by the caller keeps the warning from repeating for further
    // objects of the class until one of the counts changes.
    UE_LOGFMT(LogQD_SaveLoad, Warning, "GetSaveLoadHandler: Failed to load SaveLoadHandler class for {0}.",
              ObjectClass->GetName());
  }
  return nullptr;
}
}  // namespace QD_SaveLoad
