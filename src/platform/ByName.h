#pragma once
// Values by name, for the handful a form, a timer or a page keeps (the
// properties a description may give, the handlers and components a form
// publishes, the fetches that failed): a search through a few is as quick
// as a tree's, with far less code, which a page compiles function by
// function on first call, before its first frame.
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The value `name` has in `table` (pairs of a name and a value), or null.
template <class Table>
auto FindByName(Table& table, std::string_view name) -> decltype(&std::begin(table)->second)
{
    for (auto& entry : table)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

// Names and their values, in the order first given; a name given again
// takes its new value.
template <class T>
class TByName {
public:
    void Set(std::string_view name, T value)
    {
        if (T* found = FindByName(entries, name))
            *found = std::move(value);
        else
            entries.emplace_back(std::string(name), std::move(value));
    }
    const T* Find(std::string_view name) const { return FindByName(entries, name); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::vector<std::pair<std::string, T>> entries;
};
