// The store as a command sees it: from the load to the save, one write transaction.
#pragma once

#include "platform/ForwardingRegistry.h"

namespace orvane {

// Forwards every call to the real store. Once the store's file has been found usable
// (CheckUserStore), it begins one write transaction on it, which the transactions the load and
// the save take of their own join: the save's compare then sees what the load read, and no
// other writer comes in between. Commit ends it. One left open is never committed: the store
// drops it when the program closes it, and nothing the command did is kept.
class OneTransactionRegistry final : public ForwardingRegistry {
  public:
    explicit OneTransactionRegistry(RegistryApi& real) : ForwardingRegistry(real), real_(real) {}

    // A store that cannot be locked for writing (busy past the wait, read-only) reads as one
    // that cannot be read: the load then says why in the store's own words.
    StoreCheck CheckUserStore() override {
        StoreCheck check = real_.CheckUserStore();
        if (check.condition == StoreCondition::Sound && !open_) {
            open_ = real_.BeginWriteTransaction() == kRegOk;
            if (!open_) check.condition = StoreCondition::Unreadable;
        }
        return check;
    }
    // A command never answers the damaged question Yes; should one, it would begin only after.
    bool SetAsideUserStore() override { return false; }
    RegStatus BeginWriteTransaction() override { return open_ ? kRegOk : kNotBegun; }
    RegStatus EndWriteTransaction() override { return open_ ? kRegOk : kNotBegun; }

    // Keeps everything written since the store was found usable. False when it was not kept.
    bool Commit() {
        if (!open_) return false;
        open_ = false;
        return real_.EndWriteTransaction() == kRegOk;
    }

  private:
    // No transaction to join.
    static constexpr RegStatus kNotBegun = kRegInvalidHandle;

    RegistryApi& real_;
    bool open_ = false;
};

}  // namespace orvane
