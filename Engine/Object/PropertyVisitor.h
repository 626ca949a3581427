#pragma once
// One dispatch over the kinds of property, shared by everything that treats each kind in its
// own way (network serialisation, asset loading, saving). A visitor is a callable with an
// overload per kind it treats, taking the kind's property type; overload resolution picks the
// most specific one (a soft reference reaches an FSoftObjectProperty overload if there is one,
// a class reference an FClassProperty one, else both reach an FObjectPropertyBase one), and a
// kind without overload reaches the FProperty one.
// Every overload returns the same type.

#include "Object/Property.h"

template <typename FVisitor>
decltype(auto) VisitPropertyKind(const FProperty* Property, FVisitor&& Visitor) {
  if (const auto* P = CastField<FBoolProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FEnumProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FNumericProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FStrProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FNameProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FTextProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FStructProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FSoftObjectProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FClassProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FObjectPropertyBase>(Property)) return Visitor(P);
  if (const auto* P = CastField<FArrayProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FSetProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FMapProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FOptionalProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FDelegateProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FMulticastDelegateProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FFieldPathProperty>(Property)) return Visitor(P);
  if (const auto* P = CastField<FInterfaceProperty>(Property)) return Visitor(P);
  return Visitor(Property);
}
