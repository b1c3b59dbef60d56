#pragma once

#include <QObject>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "state/watch.h"

namespace ferrolin {

// Keyed instances of one kind of state (a product's store prices, a competitor's snapshot):
// one instance per key, keys compared with ==, so equal keys share one instance. A watcher
// holds a Handle for as long as it shows the instance.
//
// keepAlive instances live as long as the family. autoDispose instances are destroyed one
// event-loop turn after their last handle goes, unless a new handle came in the meantime, so a
// screen that rebuilds (drops its handle and takes a new one in the same turn) keeps its state,
// while a product opened again later reads everything anew.
//
//     Family<std::string, PricesController> prices(
//         [&](const std::string& key) { return std::make_unique<PricesController>(key, client); },
//         FamilyDisposal::autoDispose);
//     auto handle = prices.watch(entityKey);   // keep it as long as the screen shows it
//     watch(*handle, this, [this] { rebuild(); });
//
// Handles must not outlive the family (the scope outlives the screens that hold them).
enum class FamilyDisposal { keepAlive, autoDispose };

template <typename Key, typename Instance>
class Family {
    struct Entry {
        Key key;
        std::unique_ptr<Instance> instance;
        std::size_t handles = 0;
        // Counts releases, so a disposal check scheduled by an earlier release is void once the
        // instance has been watched (and released) again.
        std::uint64_t releases = 0;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        FamilyDisposal disposal;
        QObject context;  // receiver of the scheduled disposal checks; goes with the family
    };

public:
    using Factory = std::function<std::unique_ptr<Instance>(const Key&)>;

    class Handle {
    public:
        Handle() = default;
        Handle(Handle&& other) noexcept
            : state_(std::move(other.state_))
            , entry_(std::move(other.entry_))
        { }
        Handle& operator=(Handle&& other) noexcept
        {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
                entry_ = std::move(other.entry_);
            }
            return *this;
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle() { release(); }

        [[nodiscard]] explicit operator bool() const { return entry_ != nullptr; }
        [[nodiscard]] Instance& operator*() const { return *entry_->instance; }
        [[nodiscard]] Instance* operator->() const { return entry_->instance.get(); }
        [[nodiscard]] const Key& key() const { return entry_->key; }

    private:
        friend class Family;
        Handle(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
            : state_(std::move(state))
            , entry_(std::move(entry))
        {
            ++entry_->handles;
        }

        void release()
        {
            if (!entry_) {
                return;
            }
            const std::shared_ptr<Entry> entry = std::move(entry_);
            const std::shared_ptr<State> state = state_.lock();
            if (--entry->handles > 0 || !state || state->disposal != FamilyDisposal::autoDispose) {
                return;
            }
            const std::uint64_t release = ++entry->releases;
            const std::weak_ptr<Entry> weakEntry = entry;
            afterFrame(&state->context, [state = state.get(), weakEntry, release] {
                const std::shared_ptr<Entry> expiring = weakEntry.lock();
                if (expiring && expiring->handles == 0 && expiring->releases == release) {
                    std::erase(state->entries, expiring);
                }
            });
        }

        std::weak_ptr<State> state_;
        std::shared_ptr<Entry> entry_;
    };

    Family(Factory factory, FamilyDisposal disposal)
        : factory_(std::move(factory))
        , state_(std::make_shared<State>())
    {
        state_->disposal = disposal;
    }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // The key's instance, created on first use; the handle keeps it watched.
    [[nodiscard]] Handle watch(const Key& key) { return Handle(state_, entryFor(key)); }

    // The key's instance when one exists; never creates one.
    [[nodiscard]] Instance* find(const Key& key) const
    {
        const auto found = findEntry(key);
        return found == state_->entries.end() ? nullptr : (*found)->instance.get();
    }

    [[nodiscard]] std::size_t size() const { return state_->entries.size(); }

private:
    [[nodiscard]] auto findEntry(const Key& key) const
    {
        return std::find_if(state_->entries.begin(), state_->entries.end(),
                            [&key](const std::shared_ptr<Entry>& entry) { return entry->key == key; });
    }

    std::shared_ptr<Entry> entryFor(const Key& key)
    {
        if (const auto found = findEntry(key); found != state_->entries.end()) {
            return *found;
        }
        auto entry = std::make_shared<Entry>(Entry{key, factory_(key)});
        state_->entries.push_back(entry);
        return entry;
    }

    Factory factory_;
    std::shared_ptr<State> state_;
};

}  // namespace ferrolin
