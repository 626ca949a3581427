#include "QD_CallbackSubsystem.h"

#include <algorithm>

#include "Core/Console.h"
#include "Object/Reflection.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

TAutoConsoleVariable<bool> CVarTypeCallbackPayloads(
    "QD.CallbackSystem.TypeCallbackPayloads", true,
    "Determines whether to test whether callback payload type matches registered type when emitting a callback.");

int64 CurrentTimestamp() {
  static const FDateTime Epoch(1970, 1, 1);
  return (FDateTime::Now() - Epoch).GetTicks() / ETimespan::TicksPerSecond;
}

}  // namespace

QD_IMPLEMENT_CLASS(UQD_CallbackSubsystem, QDCallbackSystem) {
  QD_PROPERTY(R, CallbackTypes, CPF_Transient);
  QD_PROPERTY(R, K2_Callbacks, CPF_Transient);
  QD_FUNCTION(R, Get, FUNC_Native | FUNC_BlueprintCallable, {"WorldContextObject"});
  QD_FUNCTION(R, RegisterCallback, FUNC_Native | FUNC_BlueprintCallable,
             {"Category", "Type", "CallbackDelegate"});
  QD_FUNCTION(R, UnregisterCallback, FUNC_Native | FUNC_BlueprintCallable,
             {"Category", "CallbackDelegate"});
  QD_FUNCTION(R, EmitCallback, FUNC_Native | FUNC_BlueprintCallable,
             {"Category", "Payload"});
}

UQD_CallbackSubsystem* UQD_CallbackSubsystem::Get(const UObject* WorldContextObject) {
  if (!GEngine) return nullptr;
  UWorld* World = GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::LogAndReturnNull);
  if (!::IsValid(World)) return nullptr;
  return World->GetSubsystem<UQD_CallbackSubsystem>();
}

// ---- Subsystem ------------------------------------------------------------------------------

void UQD_CallbackSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  History.Reserve(HistoryCapacity);
  SetUpDebugWindow();
}

bool UQD_CallbackSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

// ---- Registration ---------------------------------------------------------------------------

bool UQD_CallbackSubsystem::EnsureCallbackType(FGameplayTag Category, const UScriptStruct* Type) {
  if (!::IsValid(Type)) return false;
  if (const auto It = CallbackTypes.find(Category); It != CallbackTypes.end()) {
    return It->second.Get() == Type;
  }
  // Reflection holds struct types mutably; the bus itself never changes one.
  CallbackTypes.emplace(Category, const_cast<UScriptStruct*>(Type));
  NativeCallbacks.try_emplace(Category);
  K2_Callbacks.try_emplace(Category);
  return true;
}

bool UQD_CallbackSubsystem::RegisterCallback(FGameplayTag Category, const UScriptStruct* Type,
                                             FQD_K2CallbackDelegate CallbackDelegate) {
  // A delegate without a live object or without that function could never be called nor
  // matched by an unregistration; counting it would leave a binding nobody can remove.
  if (!CallbackDelegate.IsBound()) return false;
  if (!EnsureCallbackType(Category, Type)) return false;

  K2_Callbacks.find(Category).value().Add(CallbackDelegate);
  DebugBindings.push_back(FQD_CallbackDebugBinding{Category, FDelegateHandle(), CallbackDelegate.GetUObject(),
                                                   CallbackDelegate.GetFunctionName()});
  ++BindingCounts[Category];
  return true;
}

TOptional<FDelegateHandle> UQD_CallbackSubsystem::RegisterNativeCallback(FGameplayTag Category,
                                                                          const UScriptStruct* Type,
                                                                          FQD_NativeCallbackDelegate&& Delegate) {
  // The multicast refuses an unbound delegate with the invalid handle, which no unregistration
  // can match: report the failure instead of counting a binding that does not exist.
  if (!Delegate.IsBound()) return {};
  if (!EnsureCallbackType(Category, Type)) return {};

  UObject* BoundObject = Delegate.GetUObject();
  const FDelegateHandle Handle = NativeCallbacks.find(Category).value().Add(std::move(Delegate));
  DebugBindings.push_back(FQD_CallbackDebugBinding{Category, Handle, BoundObject, NAME_None});
  ++BindingCounts[Category];
  return Handle;
}

UObject* UQD_CallbackSubsystem::FindListenerObject(const FGameplayTag& Category,
                                                   const FQD_K2CallbackDelegate& Delegate) const {
  if (UObject* Live = Delegate.GetUObject()) return Live;
  for (const FQD_CallbackDebugBinding& Binding : DebugBindings) {
    if (Binding.Category != Category || Binding.FunctionName != Delegate.GetFunctionName()) continue;
    UObject* Object = Binding.Object.Get(/*bEvenIfGarbage=*/true);
    if (Delegate.IsBoundToObject(Object)) return Object;
  }
  return nullptr;
}

void UQD_CallbackSubsystem::UnregisterCallback(FGameplayTag Category, FQD_K2CallbackDelegate CallbackDelegate) {
  if (!CallbackTypes.contains(Category) || !NativeCallbacks.contains(Category)) return;
  auto It = K2_Callbacks.find(Category);
  if (It == K2_Callbacks.end()) return;

  UObject* Object = FindListenerObject(Category, CallbackDelegate);
  const FName FunctionName = CallbackDelegate.GetFunctionName();
  if (!Object || !It->second.Contains(Object, FunctionName)) return;

  // The multicast moves its last listener into the freed place, so the remaining script
  // listeners may change order.
  It.value().Remove(CallbackDelegate);
  --BindingCounts[Category];
  std::erase_if(DebugBindings, [&](const FQD_CallbackDebugBinding& Binding) {
    return Binding.Category == Category && Binding.FunctionName == FunctionName &&
           Binding.Object.Get(/*bEvenIfGarbage=*/true) == Object;
  });
}

void UQD_CallbackSubsystem::UnregisterNativeCallback(FGameplayTag Category, FDelegateHandle Handle) {
  if (!CallbackTypes.contains(Category)) return;
  auto It = NativeCallbacks.find(Category);
  if (It == NativeCallbacks.end()) return;
  // While this multicast is broadcasting the listener is only unbound; it is compacted after.
  if (!It.value().Remove(Handle)) return;
  --BindingCounts[Category];
  std::erase_if(DebugBindings, [&](const FQD_CallbackDebugBinding& Binding) { return Binding.Handle == Handle; });
}

// ---- Emission -------------------------------------------------------------------------------

void UQD_CallbackSubsystem::EmitCallback(FGameplayTag Category, const FInstancedStruct& Payload) {
  // Emitting one of the history's own entries again (the debug window's retrigger): with a full
  // history, emissions recorded while this one is dispatched reuse slots, that one among them,
  // so dispatch from a copy.
  if (History.OwnsAddress(&Payload)) {
    const FInstancedStruct Copy(Payload);
    EmitCallbackInternal(Category, Copy);
    return;
  }
  EmitCallbackInternal(Category, Payload);
}

void UQD_CallbackSubsystem::EmitCallbackInternal(const FGameplayTag& Category, const FInstancedStruct& Payload) {
  if (!Payload.IsValid()) return;
  const UScriptStruct* PayloadType = Payload.GetScriptStruct();

  if (PayloadType->IsChildOf(FQD_CallbackSubsystemPayloadType::StaticStruct())) {
    const auto* Validated = reinterpret_cast<const FQD_CallbackSubsystemPayloadType*>(Payload.GetMemory());
    FString Reason;
    if (!Validated->IsValid(Reason)) {
      UE_LOG(LogQDCallbackSubsystem, Error,
             "Trying to emit callback with type %s, but it fails validation. Validation fail reason: %s",
             *PayloadType->GetName(), *Reason);
      return;
    }
  }

  // A category nobody registered has no type to compare with and passes.
  if (CVarTypeCallbackPayloads.GetValueOnGameThread()) {
    const auto It = CallbackTypes.find(Category);
    if (It != CallbackTypes.end() && It->second.Get() != PayloadType) return;
  }

  RecordEmission(Category, Payload);

  UWorld* World = GetWorld();
  if (const auto It = NativeCallbacks.find(Category); It != NativeCallbacks.end()) {
    It->second.Broadcast(World, Payload);
  }
  // Looked up again: a native listener may have created the category meanwhile.
  if (const auto It = K2_Callbacks.find(Category); It != K2_Callbacks.end()) {
    It->second.Broadcast(World, Payload);
  }
}

void UQD_CallbackSubsystem::RecordEmission(const FGameplayTag& Category, const FInstancedStruct& Payload) {
  ++EmitCounter;
  FQD_CallbackHistoryEntry Entry;
  Entry.Id = EmitCounter;
  Entry.BindingCount = GetBindingCount(Category);
  Entry.Timestamp = CurrentTimestamp();
  Entry.Category = Category;
  Entry.Payload = Payload;
  History.Add(std::move(Entry));
}

// ---- Debug window ---------------------------------------------------------------------------

TArray<FGameplayTag> UQD_CallbackSubsystem::GetRegisteredCategories() const {
  TArray<FGameplayTag> Categories;
  Categories.reserve(NativeCallbacks.size());
  for (const auto& [Category, Listeners] : NativeCallbacks) {
    (void)Listeners;
    Categories.push_back(Category);
  }
  return Categories;
}

const UScriptStruct* UQD_CallbackSubsystem::GetCallbackType(const FGameplayTag& Category) const {
  const auto It = CallbackTypes.find(Category);
  return It != CallbackTypes.end() ? It->second.Get() : nullptr;
}

int32 UQD_CallbackSubsystem::GetBindingCount(const FGameplayTag& Category) const {
  const auto It = BindingCounts.find(Category);
  return It != BindingCounts.end() ? It->second : 0;
}
