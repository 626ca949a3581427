/*
 * Declares the named, typed parameters of one schema, which a provider chain later resolves to
 * bound values. The typed Input and InOut functions create a parameter object, and Register checks
 * it, ties it to this schema and stores it with its default. Declaring has to happen before the
 * schema is sealed, after which each of these calls is refused.
 */
#include "BtParameters.h"

#include "Object/Reflection.h"

namespace {
// The error text in Register spells this number out, so the two must change together.
constexpr int32 MaxParametersPerSchema = 64;
}

UBtProvider* UBtParameters::GetParameter(int32 Index) const {
  return IsValidIndex(Entries, Index) ? Entries[Index].Parameter.Get() : nullptr;
}

// Returns false without touching LastError when the schema is sealed or the parameter is null; a
// bad name or a full schema does set it. The parameter itself is written to only after the checks
// pass, so a refused one does not point to this schema.
bool UBtParameters::Register(UBtProvider* Parameter, FName Name, UBtProvider* Default) {
  if (bSealed || !Parameter) return false;
  bool bDuplicate = false;
  for (const FBtParameterBinding& Entry : Entries) {
    if (Entry.Parameter && Entry.Parameter->GetParameterName() == Name) bDuplicate = true;
  }
  // With 64 entries present, the next one is refused even if its name is new.
  if (Name.IsNone() || Num(Entries) >= MaxParametersPerSchema || bDuplicate) {
    LastError = "Parameter names must be nonempty and unique; maximum 64 parameters per schema.";
    return false;
  }
  Parameter->Schema = this;
  Parameter->ParameterName = Name;
  FBtParameterBinding Entry;
  Entry.Parameter = Parameter;
  // The default may be null, and the entry is still recorded.
  Entry.Value = Default;
  Entries.push_back(Entry);
  return true;
}

// Defines the read-only and the writable declaration for one value type. The seal is tested before
// NewObject so that a sealed schema creates nothing. The object has to exist before Register can
// check its name, so one that is refused is marked as garbage and the caller gets null.
#define QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(TypeName)                                                    \
  UBt##TypeName##Provider* UBtParameters::TypeName##Input(FName Name, UBt##TypeName##Provider* Default) { \
    if (bSealed) return nullptr;                                                                         \
    UBt##TypeName##Provider* Parameter = NewObject<UBt##TypeName##Provider>(this);                       \
    if (Register(Parameter, Name, Default)) return Parameter;                                            \
    Parameter->MarkAsGarbage();                                                                          \
    return nullptr;                                                                                      \
  }                                                                                                      \
  UBt##TypeName##Slot* UBtParameters::TypeName##InOut(FName Name, UBt##TypeName##Slot* Default) {        \
    if (bSealed) return nullptr;                                                                         \
    UBt##TypeName##Slot* Parameter = NewObject<UBt##TypeName##Slot>(this);                               \
    if (Register(Parameter, Name, Default)) return Parameter;                                            \
    Parameter->MarkAsGarbage();                                                                          \
    return nullptr;                                                                                      \
  }

QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Vector)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Actor)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Object)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Class)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Bool)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Int)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Float)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Name)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Duration)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Tag)
QD_BT_IMPLEMENT_PARAMETER_FUNCTIONS(Tags)

QD_IMPLEMENT_CLASS(UBtParameters, QDBehaviorTree) {
  QD_PROPERTY(R, Entries);
  QD_PROPERTY(R, LastError);
  QD_PROPERTY(R, bSealed);
  QD_FUNCTION(R, GetCount);
  QD_FUNCTION(R, GetParameter);
  QD_FUNCTION(R, GetLastError);
  QD_FUNCTION(R, IsSealed);
}
