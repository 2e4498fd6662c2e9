#pragma once

// The mailbox between a worker thread and the window's thread. The worker posts its newest
// state; the window's steady timer takes whatever is pending and applies it. A state posted
// before the window took the previous one is merged into it: State::merge(State&&) decides
// what the newer replaces (chart points, cells, status) and what it appends in order (memo
// and log lines). State::backlog() counts the appended lines still waiting, so a worker can
// hold back before memory grows without bound, never dropping a line silently.

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

template <class State> class HandOver {
public:
    // Returns the backlog after the merge.
    std::size_t post(State&& state) {
        const std::lock_guard lock(FMutex);
        if (FPending)
            FPending->merge(std::move(state));
        else
            FPending = std::move(state);
        return FPending->backlog();
    }

    // Changes what is pending in place (for counts and flags that need no whole state).
    template <class Change> void update(Change change) {
        const std::lock_guard lock(FMutex);
        if (!FPending) FPending = State{};
        change(*FPending);
    }

    std::optional<State> take() {
        const std::lock_guard lock(FMutex);
        return std::exchange(FPending, std::nullopt);
    }

    std::size_t backlog() const {
        const std::lock_guard lock(FMutex);
        return FPending ? FPending->backlog() : 0;
    }

private:
    mutable std::mutex FMutex;
    std::optional<State> FPending;
};
