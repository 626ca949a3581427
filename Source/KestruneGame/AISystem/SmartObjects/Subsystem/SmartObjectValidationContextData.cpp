/*
 * Resolves an entrance query into a reusable context, then runs the search for one slot at a time.
 * Init must succeed before the context is handed to the search, and the visitor's answer decides
 * when a slot's search ends.
 */
#include "KestruneGame/AISystem/SmartObjects/Subsystem/SmartObjectValidationContextData.h"

#include "AI/NavigationSystem.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FSmartObjectValidationContextData, KestruneGame) {
  QD_PROPERTY(R, NavigationDataRef);
  QD_PROPERTY(R, ValidationFilter);
}

// The capsule is an inherited member, so it is assigned in the body; an initializer list cannot
// name it.
FSmartObjectValidationContextData::FSmartObjectValidationContextData() {
  UserCapsuleParams.Radius = 35.f;
  UserCapsuleParams.Height = 180.f;
  UserCapsuleParams.StepHeight = 50.f;
}

bool FSmartObjectValidationContextData::Init(const UWorld* World, const FSmartObjectSlotEntranceLocationRequest& Request,
                                             const AActor* SmartObjectActor) {
  const bool bOk = FSmartObjectValidationContext::Init(World, Request, SmartObjectActor, "FSmartObjectValidationContextData::Init");
  // Copied even when the base Init fails, so callers must go by the returned flag.
  NavigationDataRef = const_cast<ANavigationData*>(NavigationData);
  ValidationFilter = const_cast<USmartObjectSlotValidationFilter*>(ValidationFilterCDO);
  return bOk;
}

// The qualified call inside matters: unqualified, it would pick this overload again and recurse.
void VisitSlotEntranceLocations(const UWorld* World, const FSmartObjectValidationContextData& Context,
                                const FSmartObjectSlotEntranceLocationRequest& Request, const FSmartObjectSlotHandle& SlotHandle,
                                const FSmartObjectSlotDefinition& SlotDefinition, const FTransform& SlotTransform,
                                const FSmartObjectSlotEntranceHandle& SelectionHandle,
                                const QD::SmartObject::FEntranceVisitor& Visitor) {
  // The engine's search for definition data: the same steps that its registered slots use.
  QD::SmartObject::VisitSlotEntranceLocations(World, Context, Request, SlotHandle, SlotDefinition, SlotTransform, SelectionHandle,
                                              Visitor);
}

// Candidates invalid, invalid, valid give true, true, false and leave three entries.
bool AppendEntranceResult(TArray<FSmartObjectSlotEntranceLocationResult>& Results,
                          const FSmartObjectSlotEntranceLocationResult& Result) {
  Results.push_back(Result);
  return !Result.bIsValid;
}
