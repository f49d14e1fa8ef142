#pragma once
// Reading a window description, the same in every window layer: property
// values (numbers, True/False, handler names), the components, and the
// reader's message for a property that fails.
#include "ByName.h"
#include "Description.h"
#include "Object.h"
#include "Timer.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace properties {

inline int ToInteger(const std::string& value)
{
    int result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        throw InvalidPropertyValue();
    return result;
}

inline bool ToBoolean(const std::string& value)
{
    if (value == "True")
        return true;
    if (value == "False")
        return false;
    throw InvalidPropertyValue();
}

using Handlers = TByName<TNotifyEvent>;

inline const TNotifyEvent& FindHandler(const Handlers& handlers, const std::string& name)
{
    const TNotifyEvent* found = handlers.Find(name);
    if (!found)
        throw InvalidPropertyValue();
    return *found;
}

// Applies every property of `object` through the setters, turning any
// failure into the reader's message.
template <class Setters, class Apply>
void ReadProperties(const TDescribedObject& object, const Setters& setters, Apply apply)
{
    for (const auto& [property, value] : object.Properties) {
        try {
            const auto setter = FindByName(setters, property);
            if (!setter)
                throw EDescriptionError("Property " + property + " does not exist");
            apply(*setter, value);
        } catch (const std::exception& error) {
            throw EDescriptionError("Error reading " + object.Name + "." + property + ": " + error.what());
        }
    }
}

// The properties of a component (a timer).
using TimerSetter = void (*)(TTimer& timer, const Handlers& handlers, const std::string& value);
inline constexpr std::pair<std::string_view, TimerSetter> TimerProperties[] = {
    {"Interval", [](TTimer& timer, const Handlers&, const std::string& value) {
         timer.SetInterval(static_cast<unsigned>(ToInteger(value)));
     }},
    {"Enabled", [](TTimer& timer, const Handlers&, const std::string& value) { timer.SetEnabled(ToBoolean(value)); }},
    {"OnTimer", [](TTimer& timer, const Handlers& handlers, const std::string& value) {
         timer.SetOnTimer(FindHandler(handlers, value));
     }},
};

// Makes a timer for each component the description names, hands it to the
// field published under that name, and applies its properties.
inline void ReadComponents(const TDescribedObject& description, const TByName<TTimer**>& fields,
                           std::vector<std::unique_ptr<TTimer>>& components, const Handlers& handlers)
{
    for (const TDescribedObject& child : description.Children) {
        TTimer** const* field = fields.Find(child.Name);
        if (!field)
            throw EDescriptionError("Error reading " + description.Name + ": class for " + child.Name + " not found");
        TTimer& timer = *components.emplace_back(std::make_unique<TTimer>());
        **field = &timer;
        ReadProperties(child, TimerProperties, [&](TimerSetter set, const std::string& value) { set(timer, handlers, value); });
    }
}

} // namespace properties
