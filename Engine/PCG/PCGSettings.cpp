/*
 * Gives settings their default pins, shared element and title, and drives an element through its
 * phases. Execute runs at most one phase per call and keeps its place in the context, so the
 * element itself holds no progress. PrepareLoad likewise keeps its request flag in the context,
 * which turns repeated calls into one request.
 */
#include "PCG/PCGSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UPCGSettings, PCG) {
  R.ClassFlags(CLASS_Abstract);
  R.Property("Seed", &UPCGSettings::Seed, CPF_Edit);
  R.Property("bUseSeed", &UPCGSettings::bUseSeed, CPF_Edit);
  R.Property("bEnabled", &UPCGSettings::bEnabled, CPF_Edit);
}

TArray<FPCGPinProperties> UPCGSettings::InputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultInputLabel, EPCGDataType::Point)};
}

TArray<FPCGPinProperties> UPCGSettings::OutputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Point)};
}

FPCGElementPtr UPCGSettings::GetElement() const {
  // The lock makes the first callers agree on one element when several threads ask at once.
  std::lock_guard Guard(ElementLock);
  if (!CachedElement) CachedElement = CreateElement();
  return CachedElement;
}

FString UPCGSettings::GetDefaultNodeTitle() const {
  FString Name = GetClass()->GetName();
  // 8 is the length of "Settings": "FooSettings" becomes "Foo".
  if (Name.EndsWith("Settings")) Name = Name.LeftChop(8);
  return Name;
}

bool IPCGElement::Execute(FPCGContext* Context) const {
  if (!Context) return true;
  // Checked before the phase, so a cancelled context drops its output and reports done even while
  // its preparation still waits.
  if (Context->IsCancelled()) {
    Context->OutputData.TaggedData.clear();
    Context->CurrentPhase = EPCGExecutionPhase::Done;
    return true;
  }
  switch (Context->CurrentPhase) {
    case EPCGExecutionPhase::NotExecuted:
      Context->CurrentPhase = EPCGExecutionPhase::PrepareData;
      [[fallthrough]];
    case EPCGExecutionPhase::PrepareData:
      if (!PrepareDataInternal(Context)) return false;
      Context->CurrentPhase = EPCGExecutionPhase::Execute;
      // The execution may want another thread: the executor asks again.
      return false;
    case EPCGExecutionPhase::Execute:
      if (!ExecuteInternal(Context)) return false;
      Context->CurrentPhase = EPCGExecutionPhase::Done;
      return true;
    case EPCGExecutionPhase::Done:
      return true;
  }
  return true;
}

bool PCGAsyncLoad::PrepareLoad(FPCGContext* Context, const TArray<FSoftObjectPath>& Paths) {
  if (!Context->bLoadRequested) {
    Context->bLoadRequested = true;
    // False makes the phase run again; later calls skip the request and only poll.
    if (Context->RequestResourceLoad(Paths)) return true;
    return false;
  }
  return Context->IsLoadComplete();
}
