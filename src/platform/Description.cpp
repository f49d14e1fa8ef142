/*
 * Turns the text of a window description into a tree of TDescribedObject, in one pass over its
 * lines. Objects not yet ended wait on a stack: a property goes to the innermost one, and "end"
 * moves that one into its parent, or makes it the root when the stack runs empty. A line that does
 * not fit throws EDescriptionError with its number.
 */
#include "Description.h"

#include "Object.h"

namespace {

std::string_view Trim(std::string_view text)
{
    // Taking '\r' off as well lets files with CRLF line ends parse alike.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

TDescribedObject ParseDescription(std::string_view text)
{
    std::vector<TDescribedObject> open;
    TDescribedObject root;
    bool haveRoot = false;
    int lineNumber = 0;

    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        const std::string_view line = Trim(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#')
            continue;

        // Always throws, so the code after each check may rely on its condition being false, as
        // back() does on a non-empty stack.
        const auto fail = [lineNumber](const char* what) {
            throw EDescriptionError("Window description, line " + std::to_string(lineNumber) + ": " + what);
        };
        // A bare "object" has lost its trailing space to Trim, so it lands in the property branch
        // and fails there.
        if (line.starts_with("object ")) {
            if (haveRoot && open.empty())
                fail("more than one top-level object");
            open.push_back({std::string(Trim(line.substr(7))), {}, {}});
        } else if (line == "end") {
            if (open.empty())
                fail("'end' without 'object'");
            TDescribedObject done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(done);
                haveRoot = true;
            } else {
                open.back().Children.push_back(std::move(done));
            }
        } else {
            const auto equals = line.find('=');
            if (equals == std::string_view::npos || open.empty())
                fail("expected 'Property = value'");
            // Splits at the first '=' only: "Caption = a=b" gives the value "a=b".
            open.back().Properties.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        }
    }
    if (!haveRoot || !open.empty())
        throw EDescriptionError("Window description: unterminated or missing object");
    return root;
}
