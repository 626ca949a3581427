/*
 * Walks a path of reflected names from the local player to an object, then reads or writes the
 * last name there as text. The walk is repeated on every call and no object is kept in between, so
 * a path follows whatever objects the player has now. The functions along the way are therefore
 * invoked for checks and writes as well as for reads. Where a function and a property share a
 * name, the function is taken.
 */
#include "GameSettings/GameSettingDataSource.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "GameSettings/GameSetting.h"
#include "GameSettings/GameSettingsLogs.h"
#include "Object/Class.h"
#include "Object/Property.h"
#include "World/LocalPlayer.h"
#include "World/PropertyImport.h"

namespace {

// A parameter block of a function, made and destroyed with it.
class FParms {
 public:
  // Reserves at least one byte even for a function without parameters, plus 16 spare bytes that
  // give Data() room to round the address up.
  explicit FParms(const UFunction* InFunction) : Function(InFunction), Bytes(static_cast<std::size_t>(std::max(InFunction->GetParmsSize(), 1)) + 16) {
    Function->InitializeParms(Data());
  }
  ~FParms() { Function->DestroyParms(Data()); }
  // A copy would hold the same raw parameter bytes and destroy their contents a second time.
  FParms(const FParms&) = delete;
  FParms& operator=(const FParms&) = delete;
  // Aligned for any parameter.
  uint8* Data() {
    auto Address = reinterpret_cast<std::uintptr_t>(Bytes.data());
    // Rounds up to a multiple of 16: an address ending in 0x8 moves on by 8 bytes, one ending in
    // 0x0 stays. The shift is at most 15 bytes, so it fits in the spare 16.
    return reinterpret_cast<uint8*>((Address + 15) & ~std::uintptr_t(15));
  }

 private:
  const UFunction* Function;
  std::vector<uint8> Bytes;
};

bool IsReturn(const FProperty* Property) { return Property->HasAnyPropertyFlags(CPF_ReturnParm); }

// The function's only input parameter; none when it has another count.
FProperty* SingleInput(const UFunction* Function) {
  FProperty* Input = nullptr;
  for (FProperty* Property : Function->GetOwnProperties()) {
    // The return value does not count as an input, so a setter that also returns something still
    // qualifies.
    if (IsReturn(Property)) continue;
    if (Input) return nullptr;
    Input = Property;
  }
  return Input;
}

bool TakesNoInput(const UFunction* Function) {
  for (const FProperty* Property : Function->GetOwnProperties()) {
    if (!IsReturn(Property)) return false;
  }
  return true;
}

FString ExportValue(const FProperty* Property, const void* Value) {
  FString Out;
  if (const auto* Bool = dynamic_cast<const FBoolProperty*>(Property)) return Bool->GetPropertyValue(Value) ? "true" : "false";
  // Tested before the numeric branch, which would write an enumerator as its number instead of its
  // name.
  if (const auto* Byte = dynamic_cast<const FByteProperty*>(Property); Byte && Byte->Enum) {
    const FString Name = Byte->Enum->GetNameStringByValue(static_cast<int64>(*static_cast<const uint8*>(Value)));
    // A value that matches no enumerator is written as its number, so the text still carries it.
    return Name.empty() ? FString::FromInt(*static_cast<const uint8*>(Value)) : Name;
  }
  if (const auto* Numeric = dynamic_cast<const FNumericProperty*>(Property)) return Numeric->GetNumericPropertyValueToString(Value);
  Property->ExportTextItem(Out, Value);
  return Out;
}

// Booleans are parsed here without regard to case: "TRUE" is accepted, while "1" or "yes" is
// refused and leaves the target untouched. Other types go to the checked import.
bool ImportValue(const FProperty* Property, const FString& Text, void* Value) {
  if (const auto* Bool = dynamic_cast<const FBoolProperty*>(Property)) {
    FString Lower = Text;
    // The lambda takes an unsigned char because tolower has undefined behaviour for negative
    // values other than EOF.
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    if (Lower != "true" && Lower != "false") return false;
    Bool->SetPropertyValue(Value, Lower == "true");
    return true;
  }
  return ImportCheckedPropertyValue(Property, Text, Value);
}

// The next object of a path step: a function without inputs returning an object, or an
// object property.
UObject* Step(UObject* Object, const FString& Name) {
  // FNAME_Find looks the name up without registering it. A name that was never registered cannot
  // belong to a function or property, so the step fails at once.
  const FName StepName(Name, FNAME_Find);
  if (!Object || StepName.IsNone()) return nullptr;
  if (UFunction* Function = Object->FindFunction(StepName)) {
    const auto* Return = dynamic_cast<const FObjectPropertyBase*>(Function->GetReturnProperty());
    // A function that was found but does not fit ends the step; a property of the same name is not
    // tried instead.
    if (!Return || !TakesNoInput(Function)) return nullptr;
    FParms Parms(Function);
    Function->Invoke(Object, Parms.Data());
    // The object pointer is read out before Parms goes out of scope and destroys the returned
    // value.
    return Return->GetObjectPropertyValue(Return->ContainerPtrToValuePtr<void>(Parms.Data()));
  }
  if (const auto* Property = dynamic_cast<const FObjectPropertyBase*>(Object->GetClass()->FindPropertyByName(StepName))) {
    return Property->GetObjectPropertyValue(Property->ContainerPtrToValuePtr<void>(Object));
  }
  return nullptr;
}

bool ReadLast(UObject* Owner, const FString& Name, FString& Out) {
  const FName LastName(Name, FNAME_Find);
  if (!Owner || LastName.IsNone()) return false;
  if (UFunction* Function = Owner->FindFunction(LastName)) {
    const FProperty* Return = Function->GetReturnProperty();
    if (!Return || !TakesNoInput(Function)) return false;
    FParms Parms(Function);
    Function->Invoke(Owner, Parms.Data());
    // Exported to text while the parameter block is still alive, since its destructor destroys the
    // return value.
    Out = ExportValue(Return, Return->ContainerPtrToValuePtr<void>(Parms.Data()));
    return true;
  }
  if (const FProperty* Property = Owner->GetClass()->FindPropertyByName(LastName)) {
    Out = ExportValue(Property, Property->ContainerPtrToValuePtr<void>(Owner));
    return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<FGameSettingDataSourceDynamic> FGameSettingDataSourceDynamic::Make(std::initializer_list<const char*> InPath) {
  TArray<FString> Names;
  for (const char* Name : InPath) Names.emplace_back(Name);
  return std::make_shared<FGameSettingDataSourceDynamic>(std::move(Names));
}

UObject* FGameSettingDataSourceDynamic::ResolveOwner(ULocalPlayer* InLocalPlayer) const {
  if (Path.empty()) return nullptr;
  UObject* Object = InLocalPlayer;
  // Stops short of the last name, which the caller looks up on the returned object. For the path
  // A.B.C, A is stepped on the player and B on the result, and the object B gives is returned. A
  // path of one name returns the player itself.
  for (std::size_t I = 0; I + 1 < Path.size() && Object; ++I) Object = Step(Object, Path[I]);
  return Object;
}

bool FGameSettingDataSourceDynamic::Resolve(ULocalPlayer* InLocalPlayer) {
  UObject* Owner = ResolveOwner(InLocalPlayer);
  // Calling back() on an empty array is undefined, so the empty path is handled separately.
  const FName LastName(Path.empty() ? FString() : Path.back(), FNAME_Find);
  if (!Owner || LastName.IsNone()) return false;
  // Only the signature of the last function is examined; it is not invoked, so checking a setter's
  // path changes no value through it.
  if (const UFunction* Function = Owner->FindFunction(LastName)) {
    // A getter returns without inputs; a setter takes exactly one.
    return (Function->GetReturnProperty() && TakesNoInput(Function)) || SingleInput(Function);
  }
  return Owner->GetClass()->FindPropertyByName(LastName) != nullptr;
}

FString FGameSettingDataSourceDynamic::GetValueAsString(ULocalPlayer* InLocalPlayer) const {
  FString Value;
  if (!Path.empty()) ReadLast(ResolveOwner(InLocalPlayer), Path.back(), Value);
  return Value;
}

FString FGameSettingDataSourceDynamic::GetDefaultValueAsString(ULocalPlayer* InLocalPlayer) const {
  const UObject* Owner = ResolveOwner(InLocalPlayer);
  FString Value;
  // Only the last name is read on the class default object; the earlier steps still run on the
  // player's live objects. A non-null owner implies a non-empty path, so back() is valid here.
  if (Owner) ReadLast(Owner->GetClass()->GetDefaultObject(), Path.back(), Value);
  return Value;
}

bool FGameSettingDataSourceDynamic::SetValue(ULocalPlayer* InLocalPlayer, const FString& Value) {
  UObject* Owner = ResolveOwner(InLocalPlayer);
  const FName LastName(Path.empty() ? FString() : Path.back(), FNAME_Find);
  if (!Owner || LastName.IsNone()) return false;
  if (UFunction* Function = Owner->FindFunction(LastName)) {
    FProperty* Input = SingleInput(Function);
    if (!Input) return false;
    FParms Parms(Function);
    // The text is parsed into the parameter block first, so a value that does not parse returns
    // before the setter is invoked.
    if (!ImportValue(Input, Value, Input->ContainerPtrToValuePtr<void>(Parms.Data()))) return false;
    Function->Invoke(Owner, Parms.Data());
    return true;
  }
  if (const FProperty* Property = Owner->GetClass()->FindPropertyByName(LastName)) {
    return ImportValue(Property, Value, Property->ContainerPtrToValuePtr<void>(Owner));
  }
  return false;
}

FString FGameSettingDataSourceDynamic::ToString() const {
  FString Joined;
  for (const FString& Name : Path) Joined += (Joined.empty() ? "" : ".") + Name;
  return Joined;
}

bool ResolveGameSettingDataSources(const UGameSetting& Setting,
                                   std::initializer_list<FGameSettingDataSource*> Sources, FString& OutUnresolvedPath) {
  for (FGameSettingDataSource* Source : Sources) {
    // Null entries are skipped, so a caller may pass a source that was not set. The loop stops at
    // the first failure, leaving later sources unchecked.
    if (Source && !Source->Resolve(Setting.GetOwningLocalPlayer())) {
      OutUnresolvedPath = Source->ToString();
      UE_LOG(LogGameSettings, Warning, "Setting %s: data source '%s' does not resolve; the setting is hidden",
             *Setting.GetDevName().ToString(), *OutUnresolvedPath);
      return false;
    }
  }
  return true;
}
