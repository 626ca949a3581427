/*
 * Gives a graph instance its own copy of the graph's parameter values and turns that copy back
 * into a parameter list for a run. SetGraph rebuilds the bag from the graph's parameters through
 * Declare and then broadcasts the change, while GetGraphParameters walks the bag in its property
 * order. The exact type of a value has to survive both directions, so the two visitors must stay
 * in step: a type added to one usually needs a look at the other.
 */
#include "PCG/PCGGraphInstance.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UPCGGraphInstance, QDPCG) {}

namespace {
// Picks the property type from the alternative the variant holds, adds the property, then stores
// the value. The comparisons are exact, so an int32 is not widened to int64. An alternative with
// no branch here would be dropped from the bag without an error.
void Declare(FInstancedPropertyBag& Bag, const FPCGGraphParameter& Parameter) {
  std::visit(
      [&](const auto& V) {
        using T = std::decay_t<decltype(V)>;
        // Struct values share one property type, so the second tag tells a Vector from a Rotator.
        // Nothing is stored when the bag refuses the property.
        auto Add = [&](EPropertyBagPropertyType Type, EPropertyBagStruct Struct, const FPropertyBagValue& Value) {
          if (Bag.AddProperty(Parameter.Name, Type, Struct) != EPropertyBagResult::Success) return;
          if (Type == EPropertyBagPropertyType::Struct) {
            Bag.SetValueStruct(Parameter.Name, Value);
          }
        };
        if constexpr (std::is_same_v<T, bool>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Bool);
          Bag.SetValueBool(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, int32>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Int32);
          Bag.SetValueInt32(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, int64>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Int64);
          Bag.SetValueInt64(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, float>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Float);
          Bag.SetValueFloat(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, double>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Double);
          Bag.SetValueDouble(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, FName>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::Name);
          Bag.SetValueName(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, FString>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::String);
          Bag.SetValueString(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, FSoftClassPath>) {
          // Class and object paths go through the same setter; only the property type keeps them
          // apart, and GetGraphParameters relies on it.
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::SoftClass);
          Bag.SetValueSoftPath(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, FSoftObjectPath>) {
          Bag.AddProperty(Parameter.Name, EPropertyBagPropertyType::SoftObject);
          Bag.SetValueSoftPath(Parameter.Name, V);
        } else if constexpr (std::is_same_v<T, FVector>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Vector, V);
        } else if constexpr (std::is_same_v<T, FVector2D>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Vector2D, V);
        } else if constexpr (std::is_same_v<T, FVector4>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Vector4, V);
        } else if constexpr (std::is_same_v<T, FRotator>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Rotator, V);
        } else if constexpr (std::is_same_v<T, FQuat>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Quat, V);
        } else if constexpr (std::is_same_v<T, FTransform>) {
          Add(EPropertyBagPropertyType::Struct, EPropertyBagStruct::Transform, V);
        }
      },
      Parameter.Value);
}
}  // namespace

// Values set on the instance earlier are lost, even when the same graph is passed again. A null
// graph leaves an empty bag and still notifies.
void UPCGGraphInstance::SetGraph(UPCGGraph* InGraph) {
  Graph = InGraph;
  UserParameters = FInstancedPropertyBag();
  if (InGraph) {
    for (const FPCGGraphParameter& Parameter : InGraph->GetParameters()) Declare(UserParameters, Parameter);
  }
  // Sent last, so that listeners already read the new graph and bag. The empty name means no
  // single parameter is meant.
  OnGraphParametersChanged(EPCGGraphParameterEvent::GraphChanged, FName());
}

// Only broadcasts and changes no value, so a caller updates the bag first.
void UPCGGraphInstance::OnGraphParametersChanged(EPCGGraphParameterEvent Event, FName Property) {
  OnGraphParametersChangedDelegate.Broadcast(this, Event, Property);
}

TArray<FPCGGraphParameter> UPCGGraphInstance::GetGraphParameters() const {
  TArray<FPCGGraphParameter> Out;
  for (const FPropertyBagPropertyDesc& Desc : UserParameters.GetProperties()) {
    std::visit(
        [&](const auto& V) {
          using T = std::decay_t<decltype(V)>;
          if constexpr (std::is_same_v<T, uint8>) {
            // A byte is widened, so 200 comes back as the int32 200. Declare adds no byte
            // properties; one can only come from a bag changed elsewhere.
            Out.push_back({Desc.Name, FPCGMetadataValue(static_cast<int32>(V))});
          } else if constexpr (std::is_same_v<T, UObject*>) {
            // Objects have no graph-parameter form.
          } else if constexpr (std::is_same_v<T, FSoftObjectPath>) {
            // The stored value is an object path for both kinds, so the property type decides, and
            // a class path is rebuilt from its text.
            if (Desc.ValueType == EPropertyBagPropertyType::SoftClass) {
              Out.push_back({Desc.Name, FPCGMetadataValue(std::in_place_type<FSoftClassPath>, FSoftClassPath(V.ToString()))});
            } else {
              Out.push_back({Desc.Name, FPCGMetadataValue(std::in_place_type<FSoftObjectPath>, V)});
            }
          } else {
            // Naming the alternative prevents an implicit conversion from choosing another one: a
            // float stays a float and does not become a double.
            Out.push_back({Desc.Name, FPCGMetadataValue(std::in_place_type<T>, V)});
          }
        },
        Desc.Value);
  }
  return Out;
}
