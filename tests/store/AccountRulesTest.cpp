// The account rules: the checks in the dialog's order, U+0000 refused where asked, and the
// saved-login check over the whole table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/AccountRules.h"
#include "store/AccountTable.h"
#include "tests/support/AccountRows.h"

namespace orvane {
namespace {

// Each case lists what AccountFault and StorableAccountFault return, an empty text meaning no
// fault. The two agree except that the storable check also refuses U+0000, and it does so only
// once every other check has passed: the last case, a login holding U+0000 with a blank password,
// reports kPasswordEmpty.
TEST(AccountRulesTest, ChecksSpeakInTheDialogsOrder) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::u16string login, password, retyped;
        std::u16string fault, storableFault;
    };
    const std::u16string nul = u"A login or password cannot hold the character U+0000.";
    // Passwords are compared with their case, and only spaces are trimmed before the emptiness
    // checks, so two spaces count as empty while a lone tab does not.
    const std::vector<Case> cases = {
        {"all pass", u"anna", u" pw ", u" pw ", u"", u""},
        {"no login", u"", u"", u"x", kLoginMissing, kLoginMissing},
        {"password of spaces", u"anna", u"  ", u"  ", kPasswordEmpty, kPasswordEmpty},
        {"retype empty", u"anna", u"pw", u"", kRetypeEmpty, kRetypeEmpty},
        {"a tab is not a space", u"anna", u"\t", u"\t", u"", u""},
        {"case differs", u"anna", u"Pw", u"pw", kPasswordsDiffer, kPasswordsDiffer},
        {"nul in the login", u"an\0na"s, u"pw", u"pw", u"", nul},
        {"nul in the password", u"anna", u"p\0w"s, u"p\0w"s, u"", nul},
        {"a failing check speaks before the nul", u"an\0na"s, u"", u"", kPasswordEmpty,
         kPasswordEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountFault(c.login, c.password, c.retyped), c.fault);
        EXPECT_EQ(StorableAccountFault(c.login, c.password, c.retyped), c.storableFault);
    }
    // TrimSpaces strips U+0020 from both ends and stops at the tab on either side, so the inner
    // space and both tabs stay.
    EXPECT_EQ(TrimSpaces(u"  \tan na \t "), u"\tan na \t");
    EXPECT_EQ(TrimSpaces(u"   "), u"");
}

// After the delete, gone is a tombstone with an empty login and matches nothing. The batch must
// fold case beyond ASCII, so äbc finds ÄBC, but must not trim, so anna with a trailing space finds
// nothing. Each message quotes the login as it was asked, not as it is stored.
TEST(AccountRulesTest, SavedLoginsMatchAsFindAccountDoesInOneWalk) {
    testing::FillTable({{u"Anna", u"1"}, {u"gone", u"2"}, {u"\u00C4BC", u"3"}, {u"Ivan", u"4"}});
    DeleteAccount(u"gone");
    const std::vector<std::u16string_view> asked = {u"ANNA", u"gone", u"\u00E4bc", u"anna ",
                                                    u"IVAN", u"anna", u"ann"};
    const std::vector<std::u16string> faults = SavedLoginFaults(asked);
    const std::vector<std::u16string> expected = {u"Account ANNA already saved for autologin.",
                                                  u"",
                                                  u"Account äbc already saved for autologin.",
                                                  u"",
                                                  u"Account IVAN already saved for autologin.",
                                                  u"Account anna already saved for autologin.",
                                                  u""};
    EXPECT_EQ(faults, expected);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faults[i].empty(), FindAccount(std::u16string(asked[i])) == -1);
        EXPECT_EQ(SavedLoginFault(asked[i]), faults[i]);
    }
    // An empty request yields an empty result.
    EXPECT_TRUE(SavedLoginFaults({}).empty());
}

}  // namespace
}  // namespace orvane
