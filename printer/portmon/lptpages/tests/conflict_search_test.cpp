// The conflict search over the resource map.
#include <functional>

#include <language_resource_ids.h>
#include <winapi_sim_faults.h>

#include "lpt_machine.h"
#include "lpt_store.h"

namespace {

using winapi_sim::RegistryCall;

// Runs one search from the root of the resource map and returns the conflict bits; success and
// error code are handed out only to tests that ask for them.
WORD Search(WORD key, BOOL *ok = nullptr, DWORD *error = nullptr) {
    WORD conflicts = 0;
    DWORD e = 0;
    BOOL r = FindResourceUser(RESOURCE_MAP_KEY, &e, &conflicts, key);
    if (ok)
        *ok = r;
    if (error)
        *error = e;
    return conflicts;
}

TEST(ConflictSearch, RawListsAnywhereInTheTreeAreSearched) {
    LptMachine m;
    // In these claims, as in the search keys, -1 stands for a resource left out; CONFLICT_KEY
    // turns it into the 0xFF byte.
    m.Claim(u"Loader\\Serial", u"\\Device\\Serial0.Raw", 4, -1);
    m.Claim(u"Loader\\Serial", u"\\Device\\Serial0.Translated", 7, -1);
    m.Claim(u"Drivers\\Sound\\Deep\\Er", u"Raw", -1, 1);
    m.Claim(u"Drivers\\Net", u"Card.Raw", 11, 3);

    EXPECT_EQ(Search(CONFLICT_KEY(4, -1)), CONFLICT_IRQ);
    EXPECT_EQ(Search(CONFLICT_KEY(7, -1)), 0) << "translated lists are not searched";
    EXPECT_EQ(Search(CONFLICT_KEY(-1, 1)), CONFLICT_DMA);
    // IRQ 4 and channel 1 are claimed under different keys, so the search must go on after its
    // first hit to report both.
    EXPECT_EQ(Search(CONFLICT_KEY(4, 1)), CONFLICT_IRQ | CONFLICT_DMA) << "the whole tree, two keys";
    EXPECT_EQ(Search(CONFLICT_KEY(11, 3)), CONFLICT_IRQ | CONFLICT_DMA);
    EXPECT_EQ(Search(CONFLICT_KEY(5, 0)), 0);
    EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
}

TEST(ConflictSearch, AKeyPathLongerThanAPathCanHoldIsNotEntered) {
    LptMachine m;
    std::u16string deep;
    // Adds 7 characters a time and stops at 252; "Bottom" makes 258, even before the path of the
    // resource map.
    while (deep.size() < 250)
        deep += u"Deeper\\";
    m.Claim(deep + u"Bottom", u"X.Raw", 9, -1);
    m.Claim(u"Near", u"Y.Raw", 10, -1);
    BOOL ok;
    EXPECT_EQ(Search(CONFLICT_KEY(9, -1), &ok), 0);
    // Leaving out the deep key is not a failure, and the claim under Near is still found.
    EXPECT_TRUE(ok);
    EXPECT_EQ(Search(CONFLICT_KEY(10, -1)), CONFLICT_IRQ);
}

TEST(ConflictSearch, FailuresGiveTheirErrorAndMessage) {
    struct Case {
        const char *name;
        std::function<void()> fault;
        DWORD error;
        UINT message;
    };
    // The number in a fault picks which call of its kind fails: Open 2 lets the first key open and
    // refuses the next.
    const Case cases[] = {
        {"no buffer", [] { winapi_sim::FailGlobalAlloc(1); }, SEARCH_NO_BUFFER, IDS_ERR_LOCK},
        {"no lock", [] { winapi_sim::FailGlobalLock(1); }, SEARCH_NO_LOCK, IDS_ERR_LOCK},
        {"a key that cannot be opened",
         [] { winapi_sim::FailRegistryCall(RegistryCall::Open, 2, ERROR_ACCESS_DENIED); }, SEARCH_NO_KEY,
         IDS_ERR_OPEN},
        {"no key information",
         [] { winapi_sim::FailRegistryCall(RegistryCall::QueryInfo, 1, ERROR_ACCESS_DENIED); },
         SEARCH_NO_KEY_INFO, IDS_ERR_READ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LptMachine m;
        m.Claim(u"Loader", u"P.Raw", 7, -1);
        // Set after the machine is built, right before the search it is meant for.
        c.fault();
        BOOL ok;
        DWORD error;
        Search(CONFLICT_KEY(7, -1), &ok, &error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ConflictSearchMessage(error), c.message);
        // The search must free its buffer on the failing paths too.
        EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
    }

    LptMachine m;
    // The name ends in "Raw", so the value is taken up, but it has no bytes. That ends the search
    // with an error of its own.
    winapi_sim::PutHardwareValue(std::u16string(winapi_sim::kResourceMapKey) + u"\\Empty", u"Nothing.Raw",
                                 REG_RESOURCE_LIST, {});
    BOOL ok;
    DWORD error;
    Search(CONFLICT_KEY(7, -1), &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, (DWORD)SEARCH_EMPTY_RAW_VALUE);
    EXPECT_EQ(ConflictSearchMessage(error), (UINT)IDS_ERR_READ);
    EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
}

TEST(ConflictSearch, AValueThatCannotBeReadIsPassedOver) {
    LptMachine m;
    m.Claim(u"Loader", u"A.Raw", 5, -1);
    m.Claim(u"Loader", u"B.Raw", 7, -1);
    // Hits the read of A.Raw: its IRQ 5 goes unnoticed, while IRQ 7 from B.Raw is still found.
    winapi_sim::FailRegistryCall(RegistryCall::Read, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Search(CONFLICT_KEY(5, -1)), 0);
    EXPECT_EQ(Search(CONFLICT_KEY(7, -1)), CONFLICT_IRQ);
}

} // namespace
