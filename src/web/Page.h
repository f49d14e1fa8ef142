#pragma once
// The page side of the web layer, shared by its own sources only: the
// canvas, the title, the error dialog, and the files fetched before the
// program starts.
#include <string>
#include <vector>

namespace page {

// The files the program reads, relative to the page's address; fetched
// into the program's file system before it starts.
std::vector<std::string> FilesToFetch();

// The reader's message for a fetched file that could not be had, told with
// the file's address and the server's reason; other messages as they are.
std::string WithFetchFailures(const std::string& message);

// A modal dialog over the page, with the caption, the text and an OK
// button. Dialogs asked for while one is open follow it in turn.
void ShowMessageDialog(const std::string& caption, const std::string& text);

// Runs `then` when the fetches have all ended, failed ones included.
void FetchFiles(const std::vector<std::string>& files, void (*then)());

} // namespace page
