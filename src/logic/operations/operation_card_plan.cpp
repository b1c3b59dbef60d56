/*
 * Groups the progress registry's operations into cards in three passes. First it drops steps of
 * another listed operation, then it gathers the rest by family in the order each family first
 * appears, and then it merges every group that fully succeeded into the first such group. planOf
 * derives each card's members, status, combined step progress, and the member that supplies its
 * message or step text. All of this works on indexes into the input, so the input's newest-first
 * order carries through to the cards.
 */
#include "logic/operations/operation_card_plan.h"

#include <algorithm>

#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr std::string_view kSeparator = "::";

using Group = std::vector<std::size_t>;

bool blank(const std::string& text)
{
    return trim(text).empty();
}

// The member the card is named after: the family's own operation when the group is one family
// and lists it, else the newest.
std::size_t namedMember(const std::vector<OperationEntry>& operations, const Group& group)
{
    const std::string_view family = operationFamily(operations[group.front()].id);
    const bool oneFamily = std::ranges::all_of(
        group, [&](std::size_t member) { return operationFamily(operations[member].id) == family; });
    if (oneFamily) {
        // Only an id equal to the family itself is its own operation. A group mixing families,
        // such as the merged successes, falls back to the newest member.
        const auto root
            = std::ranges::find_if(group, [&](std::size_t member) { return operations[member].id == family; });
        if (root != group.end()) {
            return *root;
        }
    }
    return group.front();
}

OperationCardPlan planOf(const std::vector<OperationEntry>& operations, const Group& group)
{
    OperationCardPlan plan;
    const std::size_t named = namedMember(operations, group);
    plan.members.push_back(named);
    std::ranges::copy_if(group, std::back_inserter(plan.members),
                         [named](std::size_t member) { return member != named; });
    const auto status = [&operations](std::size_t member) { return operations[member].status; };

    // A running member outranks every outcome, and stepFrom is the first running member in group
    // order.
    const auto running
        = std::ranges::find_if(group, [&](std::size_t member) { return status(member) == OperationStatus::running; });
    if (running != group.end()) {
        plan.status = OperationStatus::running;
        plan.stepFrom = *running;
        int done = 0;
        int total = 0;
        for (const std::size_t member : group) {
            const OperationEntry& entry = operations[member];
            // Only members with a positive total count. A finished member adds all of its steps
            // and a running one its current step clamped to 0 … total, so a finished 4-step member
            // plus one running at 2 of 5 gives 6 of 9.
            if (const int steps = entry.totalSteps.value_or(0); steps > 0) {
                total += steps;
                done += entry.status == OperationStatus::running ? std::clamp(entry.currentStep, 0, steps) : steps;
            }
            // The card can be cancelled when any running member can; the flags of finished members
            // are ignored.
            plan.cancellable = plan.cancellable || (entry.status == OperationStatus::running && entry.cancellable);
        }
        if (total > 0) {
            plan.totalSteps = total;
            plan.currentStep = done;
        }
        return plan;
    }
    // A failure is told before a part done, and a part done before a success: the card names the
    // worst of what happened, with its own message.
    for (const OperationStatus worst :
         {OperationStatus::failed, OperationStatus::unknown, OperationStatus::partlyDone}) {
        const auto found = std::ranges::find_if(group, [&](std::size_t member) { return status(member) == worst; });
        if (found != group.end()) {
            plan.status = worst;
            plan.messageFrom = *found;
            return plan;
        }
    }
    // Reaching this point means every member succeeded, because running and the three other
    // outcomes were ruled out above.
    plan.status = OperationStatus::succeeded;
    plan.folded = true;
    // The named member's message comes first, then the first non-blank one in group order; with
    // none, messageFrom stays empty.
    if (!blank(operations[named].message)) {
        plan.messageFrom = named;
    } else if (const auto told
               = std::ranges::find_if(group, [&](std::size_t member) { return !blank(operations[member].message); });
               told != group.end()) {
        plan.messageFrom = *told;
    }
    return plan;
}

bool allSucceeded(const std::vector<OperationEntry>& operations, const Group& group)
{
    return std::ranges::all_of(
        group, [&operations](std::size_t member) { return operations[member].status == OperationStatus::succeeded; });
}

}  // namespace

std::string_view operationFamily(std::string_view id)
{
    // find returns npos when there is no "::", and substr keeps the whole id then: "p" gives "p",
    // and "p::a::b" also gives "p".
    return id.substr(0, id.find(kSeparator));
}

bool inOperationFamily(std::string_view id, std::string_view family)
{
    // Requiring the separator after the prefix keeps "prod" out of family "pro".
    return id.starts_with(family) && (id.size() == family.size() || id.substr(family.size()).starts_with(kSeparator));
}

std::vector<OperationCardPlan> planOperationCards(const std::vector<OperationEntry>& operations)
{
    const auto listed = [&operations](const std::string& id) {
        return std::ranges::any_of(operations, [&id](const OperationEntry& entry) { return entry.id == id; });
    };
    std::vector<Group> groups;
    for (std::size_t index = 0; index < operations.size(); ++index) {
        const OperationEntry& entry = operations[index];
        // A step is hidden only when its parent is listed and is not the step itself; a step whose
        // parent is not listed gets a card in its own family.
        if (entry.partOf && *entry.partOf != entry.id && listed(*entry.partOf)) {
            continue;
        }
        const std::string_view family = operationFamily(entry.id);
        // Searching the groups in order keeps each group at the place of its first, newest member.
        const auto same = std::ranges::find_if(
            groups, [&](const Group& group) { return operationFamily(operations[group.front()].id) == family; });
        if (same == groups.end()) {
            groups.push_back({index});
        } else {
            same->push_back(index);
        }
    }
    // The successes join the first group of them, newest first.
    const auto first
        = std::ranges::find_if(groups, [&operations](const Group& group) { return allSucceeded(operations, group); });
    if (first != groups.end()) {
        for (auto other = std::next(first); other != groups.end();) {
            if (allSucceeded(operations, *other)) {
                first->insert(first->end(), other->begin(), other->end());
                // erase returns the next group, so the loop advances by hand only when nothing was
                // removed.
                other = groups.erase(other);
            } else {
                ++other;
            }
        }
        // Indexes follow the input's newest-first order, so sorting them puts the merged successes
        // newest first again.
        std::ranges::sort(*first);
    }
    std::vector<OperationCardPlan> plans;
    plans.reserve(groups.size());
    for (const Group& group : groups) {
        plans.push_back(planOf(operations, group));
    }
    return plans;
}

}  // namespace ferrolin
