#pragma once
// The few base types every part of the window layer shares.
#include <functional>
#include <stdexcept>
#include <string>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler: it is told which object sent the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The window description could not be read, or a property of it applied.
class EDescriptionError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A property's value that the object cannot take, in the framework's words.
inline EDescriptionError InvalidPropertyValue() { return EDescriptionError("Invalid property value"); }

// The system ran out of something the layer needs (timers, windows).
class EOutOfResources : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
