#pragma once

// The mailbox between a worker thread and the window's thread. The worker posts its newest
// state; the window's timer takes whatever is pending and applies it. A state posted
// before the window took the previous one is merged into it: State::merge(State&&) decides
// what the newer replaces (chart points, cells, status) and what it appends in order (memo
// and log lines). State::backlog() counts the appended lines still waiting, so a worker can
// hold back before memory grows without bound, never dropping a line silently.
//
// The window's timer need only run while there is something to apply: the wake-up call
// runs whenever a post or an update leaves something pending where nothing was, so the
// window starts its timer then and stops it when the timer finds the mailbox empty.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

template <class State> class HandOver {
public:
    // Set before any worker posts; called on the posting thread, outside the lock.
    void setWake(std::function<void()> wake) { FWake = std::move(wake); }

    // Returns the backlog after the merge.
    std::size_t post(State&& state) {
        std::size_t backlog = 0;
        bool wasEmpty = false;
        {
            const std::lock_guard lock(FMutex);
            wasEmpty = !FPending;
            if (FPending)
                FPending->merge(std::move(state));
            else
                FPending = std::move(state);
            backlog = FPending->backlog();
        }
        if (wasEmpty) wake();
        return backlog;
    }

    // Changes what is pending in place (for counts and flags that need no whole state).
    template <class Change> void update(Change change) {
        bool wasEmpty = false;
        {
            const std::lock_guard lock(FMutex);
            wasEmpty = !FPending;
            if (!FPending) FPending = State{};
            change(*FPending);
        }
        if (wasEmpty) wake();
    }

    bool pending() const {
        const std::lock_guard lock(FMutex);
        return FPending.has_value();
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
    void wake() const {
        if (FWake) FWake();
    }

    std::function<void()> FWake;
    mutable std::mutex FMutex;
    std::optional<State> FPending;
};
