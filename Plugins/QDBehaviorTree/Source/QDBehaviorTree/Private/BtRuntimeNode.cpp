#include "BtRuntimeNode.h"

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

bool UBtRuntimeNode::Initialize(UBtContext* InContext) { return InContext && IsValid(InContext); }

UWorld* UBtRuntimeNode::GetWorld() const { return Context ? Context->GetWorld() : nullptr; }

FBtActivationToken UBtRuntimeNode::GetActivationToken() const {
  UBtInstance* Owner = Instance.Get();
  return Owner ? Owner->GetActivationToken(OccurrenceId) : FBtActivationToken();
}

bool UBtRuntimeNode::Complete(const FBtActivationToken& Token, EBtResult Result) {
  UBtInstance* Owner = Instance.Get();
  return Owner && Token.Occurrence == OccurrenceId && Owner->Complete(Token, Result);
}

bool UBtRuntimeNode::AcknowledgeCancellation(const FBtActivationToken& Token) {
  UBtInstance* Owner = Instance.Get();
  return Owner && Token.Occurrence == OccurrenceId && Owner->AcknowledgeCancellation(Token);
}

bool UBtRuntimeNode::SendEvent(const FBtEvent& Event) {
  UBtInstance* Owner = Instance.Get();
  return Owner && Owner->SendEvent(Event);
}

UBtNodeDefinition* UBtRuntimeNode::GetDeclaration() const {
  UBtInstance* Owner = Instance.Get();
  UBtDefinition* Definition = Owner ? Owner->GetDefinition() : nullptr;
  return Definition ? Definition->GetOccurrenceDefinition(OccurrenceId) : nullptr;
}

FBtProviderContext UBtRuntimeNode::GetInputs() const {
  FBtProviderContext View;
  UBtInstance* Owner = Instance.Get();
  if (!Owner || !Owner->IsTicking() || OccurrenceId < 0 || Owner->GetScope().Occurrence != OccurrenceId) return View;
  View.Context = Owner->GetContext();
  View.Instance = Owner;
  View.Occurrence = OccurrenceId;
  View.Scope = Owner->GetDefinition()->Runtime[OccurrenceId].Scope;
  View.ScopeSerial = Owner->GetScope().Serial;
  View.bPureRead = false;
  return View;
}

void UBtRuntimeNode::RecordDebugValue(FName Name, const FString& Value) {
  if (UBtInstance* Owner = Instance.Get()) Owner->RecordDebugEntry(OccurrenceId, Name.IsNone() ? FString() : Name.ToString(), Value, -1.0, 0.0);
}

void UBtRuntimeNode::RecordDebugTimer(FName Name, double Deadline, double Duration) {
  if (UBtInstance* Owner = Instance.Get()) {
    Owner->RecordDebugEntry(OccurrenceId, Name.IsNone() ? FString() : Name.ToString(), FString(), Deadline, Duration);
  }
}

bool UBtSetTo::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  UBtProvider* Source = Declaration ? Declaration->GetProvider("Source") : nullptr;
  UBtProvider* Destination = Declaration ? Declaration->GetProvider("Destination") : nullptr;
  if (!Source || !Destination || !Destination->IsWritable() || Source->GetValueType() != Destination->GetValueType()) {
    Error = "SetTo requires Source and writable Destination providers of the same type.";
    return false;
  }
  return true;
}

EBtResult UBtSetTo::Enter() {
  UBtNodeDefinition* Declaration = GetDeclaration();
  UBtProvider* Source = Declaration ? Declaration->GetProvider("Source") : nullptr;
  UBtProvider* Destination = Declaration ? Declaration->GetProvider("Destination") : nullptr;
  if (!Source) return EBtResult::Failure;
  return Source->CopyTo(GetInputs(), Destination) ? EBtResult::Success : EBtResult::Failure;
}

QD_IMPLEMENT_CLASS(UBtRuntimeNode, QDBehaviorTree) {
  R.Property("Instance", &UBtRuntimeNode::Instance);
  R.Property("Context", &UBtRuntimeNode::Context);
  R.Property("OccurrenceId", &UBtRuntimeNode::OccurrenceId);
  R.Function("GetActivationToken", &UBtRuntimeNode::GetActivationToken);
  R.Function("Complete", &UBtRuntimeNode::Complete);
  R.Function("AcknowledgeCancellation", &UBtRuntimeNode::AcknowledgeCancellation);
  R.Function("SendEvent", &UBtRuntimeNode::SendEvent);
  R.Function("GetContext", &UBtRuntimeNode::GetContext);
  R.Function("GetOccurrenceId", &UBtRuntimeNode::GetOccurrenceId);
  R.Function("GetDeclaration", &UBtRuntimeNode::GetDeclaration);
  R.Function("GetInputs", &UBtRuntimeNode::GetInputs);
  R.Function("RecordDebugValue", &UBtRuntimeNode::RecordDebugValue);
  R.Function("RecordDebugTimer", &UBtRuntimeNode::RecordDebugTimer);
}
QD_IMPLEMENT_CLASS(UBtTask, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UBtSetTo, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtGuard, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
