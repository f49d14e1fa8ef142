#pragma once
// What the web layer asks of the program it runs: the files it reads,
// relative to the page's address, fetched into its file system before it
// starts.
#include <string>
#include <vector>

namespace page {

std::vector<std::string> FilesToFetch();

} // namespace page
