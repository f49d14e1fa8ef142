#pragma once
// The window description format: nested "object NAME" ... "end" blocks with
// one "Property = value" per line; '#' starts a comment line.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TDescribedObject {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Properties;
    std::vector<TDescribedObject> Children;
    bool operator==(const TDescribedObject&) const = default;
};

// Throws EDescriptionError for text that is not a single well-formed object.
TDescribedObject ParseDescription(std::string_view text);
