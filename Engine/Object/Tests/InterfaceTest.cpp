/*
 * Checks that a class registered with an interface reports it, that an object casts to it at run
 * time, and that a script interface reference gives null once its object is collected.
 */
#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "Object/ScriptInterface.h"
#include "ObjectTestTypes.h"

QD_IMPLEMENT_CLASS(UTestNoisy, ObjectTests) {}
// This registration is what ImplementsInterface is expected to find for the bell.
QD_IMPLEMENT_CLASS(UTestBell, ObjectTests) { R.Interface<UTestNoisy>(); }

TEST(Interface, ImplementsTestCastAndScriptInterface) {
  UTestBell* Bell = NewObject<UTestBell>();
  UTestThing* Thing = NewObject<UTestThing>();
  EXPECT_TRUE(Bell->GetClass()->ImplementsInterface(UTestNoisy::StaticClass()));
  EXPECT_FALSE(Thing->GetClass()->ImplementsInterface(UTestNoisy::StaticClass()));
  UObject* AsObject = Bell;
  ASSERT_NE(Cast<ITestNoisy>(AsObject), nullptr);
  EXPECT_EQ(Cast<ITestNoisy>(AsObject)->MakeNoise(), "ding");
  EXPECT_EQ(Cast<ITestNoisy>(static_cast<UObject*>(Thing)), nullptr);

  // Ref does not keep Bell alive through the collection below.
  TScriptInterface<ITestNoisy> Ref(Bell);
  EXPECT_EQ(Ref.GetObject(), Bell);
  ASSERT_TRUE(static_cast<bool>(Ref));
  // Nothing reaches either object, so one collection takes both.
  Bell->MarkAsGarbage();
  Thing->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(Ref.GetInterface(), nullptr) << "the interface pointer goes with its object";
}
