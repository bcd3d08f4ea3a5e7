// The store as one write transaction from a session's begin to its commit.
#pragma once

#include <utility>

#include "platform/ForwardingRegistry.h"

namespace orvane {

// Forwards every call to the real store. Begin begins one write transaction on it, which the
// transactions the load and the save take of their own join: the save's compare then sees what
// the load read, and no other writer comes in between. Commit ends it. One left open is never
// committed: the store drops it when the program closes it, and nothing written in it is kept.
class OneTransactionRegistry final : public ForwardingRegistry {
  public:
    explicit OneTransactionRegistry(RegistryApi& real) : ForwardingRegistry(real), real_(real) {}

    // Begins the transaction. False when it could not (busy past the wait, a store that may not
    // be written): the store's LastFailure says why.
    bool Begin() {
        if (!open_) open_ = real_.BeginWriteTransaction() == kRegOk;
        return open_;
    }
    // A transaction of the load's or the save's own joins this one; without it there is none.
    RegStatus BeginWriteTransaction() override { return open_ ? kRegOk : kRegInvalidHandle; }
    RegStatus EndWriteTransaction() override { return open_ ? kRegOk : kRegInvalidHandle; }

    // Keeps everything written since the begin. False when it was not kept.
    bool Commit() { return std::exchange(open_, false) && real_.EndWriteTransaction() == kRegOk; }

  private:
    RegistryApi& real_;
    bool open_ = false;
};

}  // namespace orvane
