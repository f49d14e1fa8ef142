#pragma once
// A form's platform window, as each layer makes it, and the state the
// shared code keeps for a form beside it. For the layers and their shared
// code only.
#ifndef GREETING_WINDOW_LAYER
#error "FormState.h is private to the window layers"
#endif
#include "Form.h"
#include "Timer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The outer frame's place and size, title bar and borders included.
struct TBounds {
    int Left = 0, Top = 0, Width = 320, Height = 240;
};

class TFormWindow {
public:
    virtual ~TFormWindow() = default;

    // The description's values, applied before the window is made. A value
    // the platform cannot take throws EDescriptionError.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetColour(const std::string& colour) = 0;
    virtual void SetIcon(const std::string& resourceName) = 0;
    // Makes the platform window, still hidden.
    virtual void Create(const TBounds& bounds) = 0;

    // The client area in device pixels.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Asks for a paint without erasing; paints asked for before one runs
    // merge into it.
    virtual void Invalidate() = 0;
    // Shown, not minimised, and able to show what is drawn.
    virtual bool CanDraw() const = 0;
    // Runs before every handler that draws (resize and paint).
    virtual void BeforeDrawing() {}

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

struct TForm::Impl {
    explicit Impl(TForm& form);

    // The window layer calls these on the platform's resize and paint: the
    // first paint, and one after a resize that came while nothing could be
    // drawn, reports the client size first.
    void PlatformResized();
    void PlatformPaint();

    bool CanDraw() const;
    void DeliverResizeIfChanged();

    TForm& form;
    std::unique_ptr<TFormWindow> window;
    TBounds bounds;
    std::optional<std::pair<int, int>> reportedClientSize;

    std::map<std::string, TNotifyEvent> handlers;
    std::map<std::string, TTimer**> componentFields;
    std::vector<std::unique_ptr<TTimer>> components;
    TNotifyEvent onCreate, onDestroy, onPaint, onResize;
    bool released = false;
};
