#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "state/scope/scope_overrides.h"

namespace ferrolin {

class AppScope;

// What the areas of the scope share: the overrides start-up or a test gave, and everything the
// scope created, in order of creation whatever area made it, so that releasing from the back
// ends each object before what it was built from.
class ScopeStore {
public:
    explicit ScopeStore(ScopeOverrides overrides);
    ~ScopeStore();
    ScopeStore(const ScopeStore&) = delete;
    ScopeStore& operator=(const ScopeStore&) = delete;

    [[nodiscard]] const ScopeOverrides& overrides() const { return overrides_; }
    void keep(std::shared_ptr<const void> object) { owned_.push_back(std::move(object)); }
    void releaseAll();

private:
    ScopeOverrides overrides_;
    std::vector<std::shared_ptr<const void>> owned_;
};

// One area of the scope (catalogue, pricing, …): the slots and factories of its providers. An
// area names in its constructor the overrides it cannot work without; its first provider checks
// them all before building anything, so a missing one fails with a StateError naming the area
// and the override ("AppScope's catalogue area has no database.") instead of when some later
// reader happens to need it.
class ScopeArea {
public:
    ScopeArea(const ScopeArea&) = delete;
    ScopeArea& operator=(const ScopeArea&) = delete;

protected:
    ScopeArea(AppScope& scope, ScopeStore& store, std::string area);
    ~ScopeArea() = default;

    void require(std::string name, bool given);
    [[nodiscard]] AppScope& scope() const { return scope_; }
    [[nodiscard]] const ScopeOverrides& given() const { return store_.overrides(); }
    void keep(std::shared_ptr<const void> object) { store_.keep(std::move(object)); }

    // Creates the slot's object on first use with `make()` (a shared_ptr of it) and keeps it.
    template <typename T, typename Make>
    T& provide(T*& slot, Make&& make)
    {
        if (slot == nullptr) {
            checkRequirements();
            std::shared_ptr<T> created = std::forward<Make>(make)();
            slot = created.get();
            store_.keep(std::move(created));
        }
        return *slot;
    }
    // `object` when start-up or a test gave one; else a StateError naming the area and `name`.
    template <typename T>
    T& provideGiven(T*& slot, const std::shared_ptr<T>& object, const char* name)
    {
        return provide(slot, [&] {
            if (!object) {
                throwMissing(name);
            }
            return object;
        });
    }
    // `object` when start-up or a test gave one; else what `makeDefault()` builds.
    template <typename T, typename MakeDefault>
    T& provideOr(T*& slot, const std::shared_ptr<T>& object, MakeDefault&& makeDefault)
    {
        return provide(
            slot, [&]() -> std::shared_ptr<T> { return object ? object : std::forward<MakeDefault>(makeDefault)(); });
    }
    // The given clock, else the system's.
    const Clock& provideClock(const Clock*& slot, const std::shared_ptr<const Clock>& object);

private:
    struct Requirement {
        std::string name;
        bool given;
    };

    void checkRequirements() const;
    [[noreturn]] void throwMissing(const std::string& name) const;

    AppScope& scope_;
    ScopeStore& store_;
    std::string area_;
    std::vector<Requirement> required_;
};

}  // namespace ferrolin
