#pragma once

#include <utility>

#include "state/observable.h"

namespace ferrolin {

// A mutable value that screens watch: set() replaces it and says changed() only when the new
// value differs (==) from the old one, so an equal write rebuilds nothing.
//
//     StateCell<int> selectedTab{0};
//     watch(selectedTab, this, [this] { showTab(selectedTab.get()); });
//     selectedTab.set(2);   // changed(); set(2) again says nothing
template <typename T>
class StateCell : public Observable {
public:
    explicit StateCell(T initial = T{}, QObject* parent = nullptr)
        : Observable(parent)
        , value_(std::move(initial))
    { }

    [[nodiscard]] const T& get() const { return value_; }

    // Returns whether the value changed.
    bool set(T value)
    {
        if (value == value_) {
            return false;
        }
        value_ = std::move(value);
        emit changed();
        return true;
    }

    // set() of `change` applied to a copy of the current value.
    template <typename Change>
    bool update(Change&& change)
    {
        T next = value_;
        std::forward<Change>(change)(next);
        return set(std::move(next));
    }

private:
    T value_;
};

}  // namespace ferrolin
