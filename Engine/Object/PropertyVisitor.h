#pragma once
// One dispatch over the kinds of property, shared by everything that treats each kind in its
// own way (network serialisation, asset loading, saving). A visitor is a callable with an
// overload per kind, taking the kind's property type; overload resolution picks the most
// specific one (a class reference reaches an FClassProperty overload if there is one, else the
// FObjectPropertyBase one). A visitor has no overload for plain FProperty: every kind is a
// decision, so a kind added to EPropertyKind fails to compile here until the switch names it,
// and in each visitor until the visitor treats it.
// Every overload returns the same type.

#include <type_traits>

#include "Object/Property.h"

template <typename FVisitor>
decltype(auto) VisitPropertyKind(const FProperty* Property, FVisitor&& Visitor) {
  static_assert(!std::is_invocable_v<FVisitor&, const FProperty*>,
                "a property visitor names each kind it treats, not FProperty");
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
  switch (Property->GetPropertyKind()) {
    case EPropertyKind::Bool: return Visitor(static_cast<const FBoolProperty*>(Property));
    case EPropertyKind::Enum: return Visitor(static_cast<const FEnumProperty*>(Property));
    case EPropertyKind::Numeric: return Visitor(static_cast<const FNumericProperty*>(Property));
    case EPropertyKind::Str: return Visitor(static_cast<const FStrProperty*>(Property));
    case EPropertyKind::Name: return Visitor(static_cast<const FNameProperty*>(Property));
    case EPropertyKind::Text: return Visitor(static_cast<const FTextProperty*>(Property));
    case EPropertyKind::Struct: return Visitor(static_cast<const FStructProperty*>(Property));
    case EPropertyKind::SoftObject: return Visitor(static_cast<const FSoftObjectProperty*>(Property));
    case EPropertyKind::Class: return Visitor(static_cast<const FClassProperty*>(Property));
    case EPropertyKind::Object: return Visitor(static_cast<const FObjectPropertyBase*>(Property));
    case EPropertyKind::Array: return Visitor(static_cast<const FArrayProperty*>(Property));
    case EPropertyKind::Set: return Visitor(static_cast<const FSetProperty*>(Property));
    case EPropertyKind::Map: return Visitor(static_cast<const FMapProperty*>(Property));
    case EPropertyKind::Optional: return Visitor(static_cast<const FOptionalProperty*>(Property));
    case EPropertyKind::Delegate: return Visitor(static_cast<const FDelegateProperty*>(Property));
    case EPropertyKind::MulticastDelegate:
      return Visitor(static_cast<const FMulticastDelegateProperty*>(Property));
    case EPropertyKind::FieldPath: return Visitor(static_cast<const FFieldPathProperty*>(Property));
    case EPropertyKind::Interface: return Visitor(static_cast<const FInterfaceProperty*>(Property));
  }
#pragma GCC diagnostic pop
  // Every property reports one of the kinds above.
  __builtin_unreachable();
}
