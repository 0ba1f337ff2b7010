#include "core/connection_attempt.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// Owned by the caller and the connecting thread together, so that either may
// be the last to let go.
struct ConnectionAttempt::Shared {
    mutable std::mutex lock;
    mutable std::condition_variable ended_signal;
    bool ended = false;
    ConnectedComputer connected;
    std::exception_ptr failure;
};

ConnectionAttempt::ConnectionAttempt(ComputerConnector connect, std::wstring name)
    : shared_(std::make_shared<Shared>()) {
    std::thread([shared = shared_, connect = std::move(connect), name = std::move(name)] {
        ConnectedComputer connected;
        std::exception_ptr failure;
        try {
            connected.computer = connect(name);
            connected.administrator = connected.computer->is_admin();
        } catch (...) {
            connected = {};
            failure = std::current_exception();
        }
        {
            std::lock_guard guard(shared->lock);
            shared->connected = std::move(connected);
            shared->failure = failure;
            shared->ended = true;
        }
        shared->ended_signal.notify_all();
    }).detach();
}

ConnectionAttempt::~ConnectionAttempt() = default;

bool ConnectionAttempt::ended() const {
    std::lock_guard guard(shared_->lock);
    return shared_->ended;
}

bool ConnectionAttempt::wait_for(std::chrono::milliseconds limit) const {
    std::unique_lock guard(shared_->lock);
    return shared_->ended_signal.wait_for(guard, limit, [this] { return shared_->ended; });
}

ConnectedComputer ConnectionAttempt::result() const {
    std::lock_guard guard(shared_->lock);
    if (!shared_->ended)
        throw AppError(L"The connection has not ended yet.");
    if (shared_->failure)
        std::rethrow_exception(shared_->failure);
    return shared_->connected;
}
