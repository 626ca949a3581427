#pragma once
// Overridable values (a value with its bOverride_ flag) declared once. A field list
//   #define MY_FIELDS(X) X(float, Density, 0.1f) X(FLinearColor, Tint, FLinearColor(1, 1, 1, 1))
// declares the flags, then the values, in a struct body with QD_OVERRIDABLE_MEMBERS(MY_FIELDS),
// and registers them in the same order (editable, script-visible) with
// QD_OVERRIDABLE_PROPERTIES(MY_FIELDS) inside QD_IMPLEMENT_STRUCT.

#define QD_OVERRIDE_FLAG_MEMBER(Type, Name, Default) bool bOverride_##Name = false;
#define QD_OVERRIDE_VALUE_MEMBER(Type, Name, Default) Type Name = Default;
#define QD_OVERRIDABLE_MEMBERS(Fields) Fields(QD_OVERRIDE_FLAG_MEMBER) Fields(QD_OVERRIDE_VALUE_MEMBER)

#define QD_OVERRIDE_FLAG_PROPERTY(Type, Name, Default) QD_PROPERTY(R, bOverride_##Name, CPF_Edit | CPF_BlueprintVisible);
#define QD_OVERRIDE_VALUE_PROPERTY(Type, Name, Default) QD_PROPERTY(R, Name, CPF_Edit | CPF_BlueprintVisible);
#define QD_OVERRIDABLE_PROPERTIES(Fields) Fields(QD_OVERRIDE_FLAG_PROPERTY) Fields(QD_OVERRIDE_VALUE_PROPERTY)
