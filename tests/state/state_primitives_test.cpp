/*
 * Tests the state primitives: AsyncValue's sanitised error, StateCell's change detection,
 * AsyncStateController's deferred load and reload, Computed's batching, stale-result dropping and
 * future, and Family's sharing and disposal of keyed instances. ChangeCounter counts one
 * observable's notifications. Gate holds async computations until the test opens it, so tests fix
 * the order in which concurrent computations end. `runOneTurn` advances the event loop by one
 * turn, which is when deferred loads, recomputes and disposals happen.
 */
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/async_state_controller.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/state_cell.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// Counts changed() of one observable.
struct ChangeCounter {
    // The connection uses `context`, so it is dropped when the counter is destroyed and never
    // touches a dead counter.
    explicit ChangeCounter(const Observable& source)
    {
        QObject::connect(&source, &Observable::changed, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// A task a test finishes by hand, to order the ends of concurrent computations.
class Gate {
public:
    // Suspends until `open`, then returns `value`, so the test decides when each computation
    // finishes.
    [[nodiscard]] QCoro::Task<int> wait(int value)
    {
        co_await Suspend{this};
        co_return value;
    }
    void open()
    {
        // The list is emptied before resuming, so a coroutine that waits again while being resumed
        // is held until the next `open`.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(waiting_, {});
        for (const std::coroutine_handle<> handle : waiting) {
            handle.resume();
        }
    }

private:
    struct Suspend {
        Gate* gate;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        // Only `open` resumes the stored handle.
        void await_suspend(std::coroutine_handle<> handle) { gate->waiting_.push_back(handle); }
        void await_resume() const noexcept { }
    };
    std::vector<std::coroutine_handle<>> waiting_;
};

// ---- AsyncValue ----------------------------------------------------------------------------------

TEST(AsyncValueTest, SafeErrorIsTheSanitisedFailureAndEmptyOtherwise)
{
    // The raw text carries a store's answer with a bearer token; only the code may reach a screen.
    const AsyncValue<int> failed = AsyncValue<int>::error(
        std::make_exception_ptr(StateError("HTTP 401 Unauthorized: Bearer eyJhbGciOiJFUzI1NiJ9.secret")));
    ASSERT_TRUE(failed.safeError().has_value());
    // The failure is reduced to a code, and the token text does not reach the safe message.
    EXPECT_EQ(failed.safeError()->code, "authorization_failed");
    EXPECT_EQ(failed.safeError()->message.find("eyJ"), std::string::npos);

    for (const AsyncValue<int>& value :
         {AsyncValue<int>::loading(), AsyncValue<int>::loading(3), AsyncValue<int>::data(3)}) {
        EXPECT_EQ(value.safeError(), std::nullopt);
    }
}

// ---- StateCell -----------------------------------------------------------------------------------

TEST(StateCellTest, NotifiesOnlyWhenTheValueChanges)
{
    StateCell<std::vector<std::string>> cell({"a"});
    ChangeCounter changes(cell);

    // Setting an equal value or an update that changes nothing reports false and does not notify.
    // Only the append below reports true and notifies once.
    EXPECT_FALSE(cell.set({"a"}));
    EXPECT_FALSE(cell.update([](std::vector<std::string>&) {}));
    EXPECT_EQ(changes.count, 0);

    EXPECT_TRUE(cell.update([](std::vector<std::string>& list) { list.push_back("b"); }));
    EXPECT_EQ(cell.get(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(changes.count, 1);
}

// ---- AsyncStateController ------------------------------------------------------------------------

class CountingController : public AsyncStateController<int> {
public:
    CountingController()
        : AsyncStateController("CountingController")
    { }
    // Sets loading, counts the run, then publishes either the failure or `value`.
    QCoro::Task<> load() override
    {
        setState(AsyncValue<int>::loading());
        ++loads;
        if (failure) {
            setState(AsyncValue<int>::error(failure));
        } else {
            setState(AsyncValue<int>::data(value));
        }
        co_return;
    }
    // Publishes directly, without running `load`.
    void publish(int next) { setState(AsyncValue<int>::data(next)); }

    int value = 7;
    int loads = 0;
    std::exception_ptr failure;
};

TEST(AsyncStateControllerTest, IsLoadingAtCreationAndHasDataOneTurnLater)
{
    CountingController controller;
    // Construction does not load yet; the first load runs one turn later.
    EXPECT_TRUE(controller.state().isLoading());
    EXPECT_EQ(controller.loads, 0);

    runOneTurn();

    EXPECT_EQ(controller.state(), AsyncValue<int>::data(7));
    EXPECT_EQ(controller.loads, 1);
}

TEST(AsyncStateControllerTest, RepublishingAnEqualValueNotifiesAndInvalidateReloads)
{
    CountingController controller;
    runOneTurn();
    ChangeCounter changes(controller);

    controller.publish(7);
    // Unlike StateCell, republishing an equal value still notifies.
    EXPECT_EQ(changes.count, 1);

    controller.failure = std::make_exception_ptr(StateError("disk gone"));
    controller.invalidate();
    // The reload runs inside `invalidate`: the count is 2 with no turn in between, and the failure
    // is already the state.
    EXPECT_EQ(controller.loads, 2);
    EXPECT_EQ(errorText(controller.state().error()), "Bad state: disk gone");
}

// ---- Computed --------------------------------------------------------------------------------------

TEST(ComputedTest, SeveralChangesInOneTurnCauseOneRecompute)
{
    StateCell<int> left(1);
    StateCell<int> right(2);
    int runs = 0;
    // The sync computed runs once on creation, giving 3 from 1 + 2.
    auto sum = Computed<int>::makeSync({&left, &right}, [&] {
        ++runs;
        return AsyncValue<int>::data(left.get() + right.get());
    });
    EXPECT_EQ(sum->value(), AsyncValue<int>::data(3));

    left.set(10);
    right.set(20);
    left.set(100);
    // Three sets in one turn have not recomputed yet.
    EXPECT_EQ(runs, 1);
    runOneTurn();

    // One recompute reads the latest values: 100 + 20 = 120.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(sum->value(), AsyncValue<int>::data(120));
}

TEST(ComputedTest, SyncComputeMayBeLoadingOrFailLikeItsSource)
{
    StateCell<AsyncValue<int>> source(AsyncValue<int>::loading());
    auto doubled = Computed<int>::makeSync({&source}, [&] {
        const AsyncValue<int>& input = source.get();
        if (!input.hasData()) {
            // A source that is loading or failed passes through unchanged.
            return input;
        }
        if (*input.dataOrNull() < 0) {
            // A throw becomes the computed's error value.
            throw ArgumentError("negative");
        }
        return AsyncValue<int>::data(*input.dataOrNull() * 2);
    });
    EXPECT_TRUE(doubled->value().isLoading());

    source.set(AsyncValue<int>::data(4));
    runOneTurn();
    EXPECT_EQ(doubled->value(), AsyncValue<int>::data(8));

    source.set(AsyncValue<int>::data(-1));
    runOneTurn();
    EXPECT_EQ(errorText(doubled->value().error()), "Invalid argument(s): negative");
}

TEST(ComputedTest, ASlowRecomputeEndingAfterANewerOneIsDropped)
{
    StateCell<int> input(1);
    Gate slow;
    Gate fast;
    // Input 1 waits on `slow` and input 2 on `fast`, so the first recompute can end after the
    // second.
    auto computed = Computed<int>::makeAsync({&input}, [&]() -> QCoro::Task<int> {
        Gate& gate = input.get() == 1 ? slow : fast;
        return gate.wait(input.get() * 10);
    });
    EXPECT_EQ(computed->value(), AsyncValue<int>::loading());

    input.set(2);
    runOneTurn();
    // Creation started generation 1 and the change started generation 2.
    EXPECT_EQ(computed->generation(), 2U);

    fast.open();
    EXPECT_EQ(computed->value(), AsyncValue<int>::data(20));
    // Generation 1 ends late and is dropped, so the value stays 20.
    slow.open();
    EXPECT_EQ(computed->value(), AsyncValue<int>::data(20));

    // The next recompute keeps showing the last value while it runs.
    input.set(1);
    runOneTurn();
    EXPECT_EQ(computed->value(), AsyncValue<int>::loading(20));
    // The earlier slow wait was already resumed, so this resumes only the new recompute for input
    // 1: 10.
    slow.open();
    EXPECT_EQ(computed->value(), AsyncValue<int>::data(10));
}

TEST(ComputedTest, FutureWaitsForTheSettledValueAndFailsWhenTheComputedGoes)
{
    StateCell<int> input(3);
    Gate gate;
    auto computed = Computed<int>::makeAsync({&input}, [&]() -> QCoro::Task<int> { return gate.wait(input.get()); });
    // The first future waits for the running computation and gets 3 once the gate opens.
    QCoro::Task<int> first = computed->future();
    gate.open();
    EXPECT_EQ(waitFor(std::move(first)), 3);

    // A change not yet recomputed is waited for: the future does not answer with the old value.
    input.set(4);
    // Asked for before the recompute started, the future still waits for it and answers 4, not 3.
    QCoro::Task<int> second = computed->future();
    runOneTurn();
    gate.open();
    EXPECT_EQ(waitFor(std::move(second)), 4);

    input.set(5);
    runOneTurn();
    QCoro::Task<int> orphan = computed->future();
    // Destroying the computed while a recompute is pending fails its future rather than leaving it
    // waiting.
    computed.reset();
    EXPECT_THROW(waitFor(std::move(orphan)), OwnerDestroyedError);
}

// ---- Family ----------------------------------------------------------------------------------------

struct Instance {
    // Logs creation and disposal, so tests can check which instances were made and disposed, in
    // what order.
    explicit Instance(std::vector<std::string>* sink, std::string name)
        : log(sink)
        , key(std::move(name))
    {
        log->push_back("create " + this->key);
    }
    ~Instance() { log->push_back("dispose " + key); }
    std::vector<std::string>* log;
    std::string key;
};

struct Key {
    std::string platform;
    std::string id;
    // Both fields take part in equality, so the same id on another platform is a different key.
    bool operator==(const Key&) const = default;
};

TEST(FamilyTest, EqualKeysShareOneInstance)
{
    std::vector<std::string> log;
    Family<Key, Instance> family([&](const Key& key) { return std::make_unique<Instance>(&log, key.id); },
                                 FamilyDisposal::autoDispose);

    auto first = family.watch({"apple", "a"});
    auto second = family.watch({"apple", "a"});
    auto other = family.watch({"google", "a"});

    // Equal keys give one shared instance; a different platform gives a second one.
    EXPECT_EQ(&*first, &*second);
    EXPECT_NE(&*first, &*other);
    EXPECT_EQ(family.size(), 2U);
}

TEST(FamilyTest, AutoDisposeComesOneTurnAfterTheLastHandleUnlessWatchedAgain)
{
    std::vector<std::string> log;
    Family<std::string, Instance> family([&](const std::string& key) { return std::make_unique<Instance>(&log, key); },
                                         FamilyDisposal::autoDispose);
    std::optional<Family<std::string, Instance>::Handle> a = family.watch("a");
    std::optional<Family<std::string, Instance>::Handle> b = family.watch("b");

    // Both handles are released, then `b` is taken again in the same turn.
    a.reset();
    b.reset();
    // A screen rebuilding in the same turn takes the key again.
    b = family.watch("b");
    EXPECT_EQ(family.size(), 2U);
    runOneTurn();

    // After the turn, only `a` is disposed, because `b` was watched again before the check ran.
    EXPECT_EQ(log, (std::vector<std::string>{"create a", "create b", "dispose a"}));
    EXPECT_EQ(family.find("a"), nullptr);
    EXPECT_NE(family.find("b"), nullptr);

    // Released again: the check queued by the earlier release must not dispose it early.
    b.reset();
    EXPECT_NE(family.find("b"), nullptr);
    runOneTurn();
    EXPECT_EQ(family.find("b"), nullptr);

    // Read again later: a fresh instance.
    EXPECT_EQ(family.watch("a")->key, "a");
    EXPECT_EQ(log.back(), "create a");
}

TEST(FamilyTest, KeepAliveInstancesOutliveTheirHandles)
{
    std::vector<std::string> log;
    Family<std::string, Instance> family([&](const std::string& key) { return std::make_unique<Instance>(&log, key); },
                                         FamilyDisposal::keepAlive);
    {
        // The handle is released at the end of this block.
        auto handle = family.watch("a");
    }
    runOneTurn();

    EXPECT_NE(family.find("a"), nullptr);
    // With keepAlive, the instance survives its handle and the next turn, and is never disposed
    // here.
    EXPECT_EQ(log, std::vector<std::string>{"create a"});
}

}  // namespace
}  // namespace ferrolin
