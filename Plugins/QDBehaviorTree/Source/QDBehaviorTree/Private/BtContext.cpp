/*
 * Creates behavior tree contexts for a valid owner object and lets them reach the owner's world.
 * The factory refuses a missing owner with an error text and otherwise stores it in the new
 * context, where GetWorld looks it up.
 */
#include "BtContext.h"

#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeArena.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

// The two operators belong together: pooled memory has to go back through FreePooled with its
// size.
void* UBtContext::operator new(std::size_t Size) { return QDBehaviorTree::AllocatePooled(Size); }
void UBtContext::operator delete(void* Pointer, std::size_t Size) { QDBehaviorTree::FreePooled(Pointer, Size); }

UWorld* UBtContext::GetWorld() const {
  UObject* O = Owner.Get();
  return O && IsValid(O) ? O->GetWorld() : nullptr;
}

UBtContext* UBtContextFactory::CreateContext(UObject* Owner, FString& Error) {
  if (!Owner || !IsValid(Owner)) {
    Error = "Context requires a valid owner.";
    return nullptr;
  }
  UBtContext* Context = NewObject<UBtContext>(GetTransientPackage());
  Context->Owner = Owner;
  return Context;
}

QD_IMPLEMENT_CLASS(UBtContext, QDBehaviorTree) {
  QD_PROPERTY(R, Owner);
  QD_PROPERTY(R, Data);
  QD_PROPERTY(R, DeltaTime, CPF_BlueprintReadOnly);
  QD_PROPERTY(R, RuntimeOwner);
}
QD_IMPLEMENT_CLASS(UBtContextFactory, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtDefinitionFactory, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
