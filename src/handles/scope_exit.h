// Undoes one step when its scope ends, however it ends: the owner for a
// change that is not a handle (a cursor set, a window disabled, a counter
// raised, COM begun). Free of Windows headers, so that it is tested natively.
#pragma once

#include <type_traits>
#include <utility>

template <class Undo> class scope_exit {
  public:
    explicit scope_exit(Undo undo) noexcept(std::is_nothrow_move_constructible_v<Undo>)
        : undo_(std::move(undo)) {}
    // The undo moves with the guard: it still runs once, at the end of the new
    // owner's scope, and not at the end of the old one's.
    scope_exit(scope_exit&& other) noexcept(std::is_nothrow_move_constructible_v<Undo>)
        : undo_(std::move(other.undo_)), armed_(std::exchange(other.armed_, false)) {}
    scope_exit& operator=(scope_exit&&) = delete;
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;
    ~scope_exit() { run_now(); }

    // The step is kept: the undo never runs.
    void release() noexcept { armed_ = false; }
    // Undoes now rather than at the end of the scope; later calls do nothing.
    void run_now() noexcept {
        if (std::exchange(armed_, false))
            undo_();
    }

  private:
    Undo undo_;
    bool armed_ = true;
};
