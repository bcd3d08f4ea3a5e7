// What a start does with each answer of the guard: go on, end quietly, or say why it ends.
#include <gtest/gtest.h>

#include "app/SingleInstance.h"
#include "tests/support/ScriptedToolkit.h"

namespace orvane {
namespace {

// Gives the same fixed claim on every call, so each case checks how a start reacts to one answer
// of the guard.
class AnsweringGuard final : public InstanceGuard {
  public:
    explicit AnsweringGuard(InstanceClaim claim) : claim_(claim) {}
    InstanceClaim Claim() override { return claim_; }

  private:
    InstanceClaim claim_;
};

// Only Claimed goes on. FirstBroughtForward ends with no box. FirstUnreachable ends with exactly
// one information box with an OK button.
TEST(StartsAsOnlyCopyTest, GoesOnOnlyWhenClaimedAndTellsTheUserOnlyWhenTheFirstIsUnreachable) {
    struct Case {
        const char* name;
        InstanceClaim claim;
        bool goesOn;
        bool told;
    };
    for (const Case& c :
         {Case{"claimed", InstanceClaim::Claimed, true, false},
          Case{"first brought forward", InstanceClaim::FirstBroughtForward, false, false},
          Case{"first unreachable", InstanceClaim::FirstUnreachable, false, true}}) {
        SCOPED_TRACE(c.name);
        AnsweringGuard guard(c.claim);
        testing::ScriptedToolkit toolkit;
        EXPECT_EQ(StartsAsOnlyCopy(guard, toolkit), c.goesOn);
        // ASSERT rather than EXPECT, so that front() below is never read from an empty list.
        ASSERT_EQ(toolkit.messages.size(), c.told ? 1u : 0u);
        if (!c.told) continue;
        const testing::ShownMessage& box = toolkit.messages.front();
        EXPECT_EQ(box.text, u"Orvane Config is already open.");
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.title, u"Orvane_Config");
    }
}

}  // namespace
}  // namespace orvane
