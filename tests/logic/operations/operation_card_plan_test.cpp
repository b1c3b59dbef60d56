/*
 * Tests planOperationCards, which groups a newest-first list of operation entries into cards, and
 * the family helpers behind that grouping. A family is an id up to its first "::". An entry with
 * partOf shows only in its owner's card while the owner is listed. cardsOf turns each plan's
 * member, step and message indexes into ids and checks the fold flag, so cases are written by
 * name. Successes are expected to fold into one line, and mixed families take failed or partlyDone
 * over succeeded.
 */
#include "logic/operations/operation_card_plan.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

using Status = OperationStatus;

// A total of zero or below means no step count, so totalSteps is left empty.
OperationEntry running(std::string id, int total = 0, int done = 0)
{
    return {.id = std::move(id),
            .status = Status::running,
            .totalSteps = total > 0 ? std::optional(total) : std::nullopt,
            .currentStep = done};
}

OperationEntry finished(std::string id, Status status, std::string message = {}, int total = 0)
{
    return {.id = std::move(id),
            .status = status,
            .totalSteps = total > 0 ? std::optional(total) : std::nullopt,
            .message = std::move(message)};
}

// Sets partOf to tie the entry to another operation's run.
OperationEntry stepOf(OperationEntry entry, std::string owner)
{
    entry.partOf = std::move(owner);
    return entry;
}

// One card in a few words: its members by id and what it shows.
struct Card {
    std::vector<std::string> ids{};
    Status status = Status::running;
    std::optional<int> total{};
    int done = 0;
    std::optional<std::string> step{};     // the id whose step text shows
    std::optional<std::string> message{};  // the id whose message shows
};

std::vector<Card> cardsOf(const std::vector<OperationEntry>& operations)
{
    std::vector<Card> cards;
    // Plan indexes are positions in the operations passed in, so idOf and the member loop read the
    // same vector. An empty index yields no id.
    const auto idOf = [&operations](std::optional<std::size_t> index) {
        return index ? std::optional(operations[*index].id) : std::nullopt;
    };
    for (const OperationCardPlan& plan : planOperationCards(operations)) {
        Card card{.status = plan.status,
                  .total = plan.totalSteps,
                  .done = plan.currentStep,
                  .step = idOf(plan.stepFrom),
                  .message = idOf(plan.messageFrom)};
        for (const std::size_t member : plan.members) {
            card.ids.push_back(operations[member].id);
        }
        // For every plan, folded must be set exactly when the card's status is succeeded.
        EXPECT_EQ(plan.folded, plan.status == Status::succeeded);
        cards.push_back(card);
    }
    return cards;
}

TEST(OperationFamily, IsTheIdUpToItsFirstSeparator)
{
    struct Case {
        const char* id;
        const char* family;
    };
    // Only "::" separates. An id without it is its own family, an empty id has an empty family,
    // and "::orphan" gives an empty family too.
    for (const Case c :
         {Case{"price_update_apple_42", "price_update_apple_42"},
          Case{"price_update_apple_42::intro", "price_update_apple_42"},
          Case{"price_update_apple_42::intro::USA", "price_update_apple_42"}, Case{"", ""}, Case{"::orphan", ""}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(operationFamily(c.id), c.family);
    }
}

TEST(OperationFamily, HoldsTheIdAndItsSubOperationsOnly)
{
    struct Case {
        const char* id;
        bool member;
    };
    // Membership needs the family to match exactly. "price_update_apple_42" only shares a prefix,
    // a single colon does not separate, and "bulk::price_update_apple_4" belongs to the "bulk"
    // family.
    for (const Case c : {Case{"price_update_apple_4", true}, Case{"price_update_apple_4::rollback", true},
                         Case{"price_update_apple_42", false}, Case{"price_update_apple_4:x", false},
                         Case{"price_update_apple", false}, Case{"bulk::price_update_apple_4", false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(inOperationFamily(c.id, "price_update_apple_4"), c.member);
    }
}

TEST(PlanOperationCards, GroupsByFamilyOnlyAndFoldsTheSuccesses)
{
    struct Case {
        const char* name;
        std::vector<OperationEntry> operations;  // newest first
        std::vector<Card> cards;
    };
    // In the rollback case the totals 6 and 10 add to 16 and the steps 1 and 4 add to 5, with the
    // task's id first although it is listed second. In the sync case the finished apple part
    // counts all 4 steps, giving 2 + 4 = 6 done of 10. In the folding case the folded line stands
    // where bulk3, the first success, stood, and its message comes from bulk2, since bulk3's is
    // only a space.
    const std::vector<Case> cases{
        {"nothing listed", {}, {}},
        {"writes of two products, one waiting on the store before its first read, each keep their card",
         {running("price_update_apple_sub1", 338, 0), running("price_update_apple_iap7", 175, 120)},
         {{.ids = {"price_update_apple_sub1"},
           .status = Status::running,
           .total = 338,
           .done = 0,
           .step = "price_update_apple_sub1"},
          {.ids = {"price_update_apple_iap7"},
           .status = Status::running,
           .total = 175,
           .done = 120,
           .step = "price_update_apple_iap7"}}},
        {"two bulk runs at once keep a card each",
         {running("bulk_price_update_2", 340, 170), running("bulk_price_update_1", 170, 0)},
         {{.ids = {"bulk_price_update_2"},
           .status = Status::running,
           .total = 340,
           .done = 170,
           .step = "bulk_price_update_2"},
          {.ids = {"bulk_price_update_1"},
           .status = Status::running,
           .total = 170,
           .done = 0,
           .step = "bulk_price_update_1"}}},
        {"a task and its sub-operation share one progress, named after the task",
         {running("price_update_app_1::rollback", 6, 1), running("price_update_app_1", 10, 4)},
         {{.ids = {"price_update_app_1", "price_update_app_1::rollback"},
           .status = Status::running,
           .total = 16,
           .done = 5,
           .step = "price_update_app_1::rollback"}}},
        {"a finished sub-operation counts all its steps",
         {running("sync::google", 6, 2), finished("sync::apple", Status::succeeded, "Done", 4)},
         {{.ids = {"sync::google", "sync::apple"},
           .status = Status::running,
           .total = 10,
           .done = 6,
           .step = "sync::google"}}},
        {"the steps of a run show in the run's card only",
         {stepOf(running("price_update_app_9::bulk"), "bulk_price_update_3"), running("bulk_price_update_3", 20, 3)},
         {{.ids = {"bulk_price_update_3"},
           .status = Status::running,
           .total = 20,
           .done = 3,
           .step = "bulk_price_update_3"}}},
        {"a step whose run is no longer listed has its own card",
         {stepOf(running("price_update_app_9::bulk"), "bulk_price_update_3")},
         {{.ids = {"price_update_app_9::bulk"}, .status = Status::running, .step = "price_update_app_9::bulk"}}},
        {"a family with a failure and a success tells the failure",
         {finished("revert_4::store", Status::succeeded, "Written"), finished("revert_4", Status::failed, "Refused")},
         {{.ids = {"revert_4", "revert_4::store"}, .status = Status::failed, .message = "revert_4"}}},
        {"a part done is told before a success and after a failure",
         {finished("bulk_1::b", Status::partlyDone, "168 of 170"), finished("bulk_1", Status::succeeded)},
         {{.ids = {"bulk_1", "bulk_1::b"}, .status = Status::partlyDone, .message = "bulk_1::b"}}},
        {"failures of one kind and one reason keep their own cards",
         {finished("a", Status::failed, "Refused"), finished("b", Status::failed, "Refused")},
         {{.ids = {"a"}, .status = Status::failed, .message = "a"},
          {.ids = {"b"}, .status = Status::failed, .message = "b"}}},
        {"every success folds into one line where the first stood, newest first",
         {running("read"), finished("bulk3", Status::succeeded, " "), finished("refused", Status::failed, "No"),
          finished("bulk2", Status::succeeded, "12 prices updated"), finished("preview", Status::succeeded)},
         {{.ids = {"read"}, .status = Status::running, .step = "read"},
          {.ids = {"bulk3", "bulk2", "preview"}, .status = Status::succeeded, .message = "bulk2"},
          {.ids = {"refused"}, .status = Status::failed, .message = "refused"}}},
        {"a line of successes without any message shows none",
         {finished("a", Status::succeeded), finished("b", Status::succeeded)},
         {{.ids = {"a", "b"}, .status = Status::succeeded}}},
        {"a running operation without a step count counts none",
         {running("export")},
         {{.ids = {"export"}, .status = Status::running, .step = "export"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Card> cards = cardsOf(c.operations);
        // ASSERT on the sizes so the loop never indexes past the shorter list.
        ASSERT_EQ(cards.size(), c.cards.size());
        for (std::size_t index = 0; index < cards.size(); ++index) {
            SCOPED_TRACE(index);
            const Card& got = cards[index];
            const Card& want = c.cards[index];
            EXPECT_EQ(got.ids, want.ids);
            EXPECT_EQ(got.status, want.status);
            EXPECT_EQ(got.total, want.total);
            EXPECT_EQ(got.done, want.done);
            EXPECT_EQ(got.step, want.step);
            EXPECT_EQ(got.message, want.message);
        }
    }
}

TEST(PlanOperationCards, AStopButtonWhereARunningMemberCanStop)
{
    OperationEntry stoppable = running("read::apple", 4, 1);
    stoppable.cancellable = true;
    OperationEntry done = finished("read::google", Status::succeeded);
    done.cancellable = true;
    // "read::apple" and "read" share the "read" family and form one card. That card is stoppable
    // because a running member is cancellable.
    const std::vector<OperationCardPlan> mixed = planOperationCards({stoppable, running("read")});
    ASSERT_EQ(mixed.size(), 1U);
    EXPECT_TRUE(mixed.front().cancellable);
    // A cancellable flag on a succeeded member does not make the card stoppable.
    const std::vector<OperationCardPlan> finishedOnly = planOperationCards({done, running("read")});
    ASSERT_EQ(finishedOnly.size(), 1U);
    EXPECT_FALSE(finishedOnly.front().cancellable);
}

}  // namespace
}  // namespace ferrolin
