#include "services/support/turn_queue.h"

namespace ferrolin {

TurnQueue::Turn::~Turn()
{
    if (!state_) {
        return;
    }
    // Keeps the state alive while the next holder runs, even if it drops the queue.
    const std::shared_ptr<State> state = state_;
    state->ended.insert(number_);
    while (state->ended.erase(state->serving) > 0) {
        ++state->serving;
    }
    const auto next = state->waiting.find(state->serving);
    if (next != state->waiting.end()) {
        const std::coroutine_handle<> waiter = next->second;
        state->waiting.erase(next);
        waiter.resume();
    }
}

}  // namespace ferrolin
