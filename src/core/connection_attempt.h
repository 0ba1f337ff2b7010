// Connecting to another computer on a thread of its own. Windows can take
// long to find out that a name does not resolve or a computer does not
// answer; the caller waits with a limit, or stops waiting (Cancel) and leaves
// the attempt to end by itself: a computer that connects after that is
// dropped, and nothing of the attempt reaches the caller any more.
#pragma once

#include "core/computer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Connects to the computer by the name shown; throws AppError saying what failed.
using ComputerConnector = std::function<std::shared_ptr<Computer>(const std::wstring& name)>;

// How long a person waits for a connection before it is given up.
inline constexpr std::chrono::seconds CONNECTION_LIMIT{30};

struct ConnectedComputer {
    std::shared_ptr<Computer> computer;
    bool administrator = false; // this account may change its services
};

class ConnectionAttempt {
  public:
    // Starts connecting, and asking whether this account is an administrator
    // there. Throws std::system_error when no thread can be made.
    ConnectionAttempt(ComputerConnector connect, std::wstring name);
    ~ConnectionAttempt();
    ConnectionAttempt(const ConnectionAttempt&) = delete;
    ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

    bool ended() const;
    // Waits until the attempt has ended or the limit has passed; true when it ended.
    bool wait_for(std::chrono::milliseconds limit) const;
    // Once ended: the computer; throws AppError with the failure's message.
    ConnectedComputer result() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
