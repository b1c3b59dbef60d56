#pragma once

#include <memory>

#include "fakes/manual_sleeper.h"
#include "state/pricing_scope_fixture.h"

namespace ferrolin::test {

// The pricing fixture's scope with a sleeper the test moves, for the search pause.
class ChangeHistoryScopeTest : public PricingScopeTest {
protected:
    void SetUp() override
    {
        AppScope::Overrides given = overrides();
        given.sleeper = sleeper;
        scope = std::make_unique<AppScope>(std::move(given));
    }

    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<AppScope> scope;
};

}  // namespace ferrolin::test
