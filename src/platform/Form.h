#pragma once
#include "Object.h"

#include <memory>
#include <string>

class TApplication;
class TTimer;

// A top-level window built from a description in the program's resources.
// Its events (OnCreate, OnDestroy, OnPaint, OnResize) and its components are
// bound by the names the description gives.
class TForm : public TObject {
public:
    explicit TForm(TObject* owner);
    ~TForm() override;

    // Size of the client area in device pixels.
    int ClientWidth() const;
    int ClientHeight() const;

    // Marks the whole client area invalid, without erasing it, so that a
    // paint event follows.
    void Invalidate();

    // The form's state beside its platform window (Form.cpp).
    struct Impl;

protected:
    template <class TFormClass>
    void Publish(const std::string& name, void (TFormClass::*handler)(TObject*))
    {
        PublishHandler(name, [this, handler](TObject* sender) { (static_cast<TFormClass*>(this)->*handler)(sender); });
    }
    void Publish(const std::string& name, TTimer*& component);

    // Applies the named description: properties, the platform window (still
    // hidden), then the components with their handlers.
    void ReadDescription(const std::string& resourceName);

private:
    friend class TApplication;
    friend struct TFormAccess; // the layer's reports (Form.cpp)
    void PublishHandler(const std::string& name, TNotifyEvent handler);
    void DoCreate();
    void Release();

    std::unique_ptr<Impl> impl;
};
