#pragma once
// A path among a web page's files, made whole: from the page's root (its
// current folder), with its "." and ".." steps and doubled slashes taken
// out, as std::filesystem's lexically_normal makes it; without that
// library's code, which a page would compile on its first call, before
// its first frame.
#include <string>
#include <string_view>
#include <vector>

namespace sys {

inline std::string PagePath(std::string_view path)
{
    std::vector<std::string_view> steps;
    bool endsInFolder = false;
    for (bool more = true; more;) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        more = slash != std::string_view::npos;
        if (more)
            path.remove_prefix(slash + 1);
        // A last step that names a folder ("", "." or "..") leaves the path
        // ending in a slash.
        endsInFolder = step.empty() || step == "." || step == "..";
        if (step == ".." && !steps.empty())
            steps.pop_back();
        else if (!endsInFolder)
            steps.push_back(step);
    }
    std::string whole;
    for (const std::string_view step : steps) {
        whole += '/';
        whole += step;
    }
    if (whole.empty() || endsInFolder)
        whole += '/';
    return whole;
}

} // namespace sys
