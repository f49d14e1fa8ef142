#pragma once
// The Win32 window behind a form, shared by the layer's own sources only.
#ifndef GREETING_WIN32_LAYER
#error "FormWindow.h is private to the Windows window layer"
#endif
#include "platform/Layer.h"

#include <windows.h>

class TWin32FormWindow final : public TFormWindow {
public:
    explicit TWin32FormWindow(TForm& form) : form(form) {}
    ~TWin32FormWindow() override;

    void SetCaption(const std::string& caption) override;
    void SetColour(const std::string& colour) override;
    void SetIcon(const std::string& resourceName) override;
    void Create(const TBounds& bounds) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void Invalidate() override;
    bool CanDraw() const override;
    void Show() override;
    void Hide() override;
    void Destroy() override;

    HWND Handle() const { return window; }
    // Shows the form the way the process was asked to show its first window:
    // maximised, or (minimised) not until the application is restored.
    void ShowAsStarted(int showCommand);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void EraseBackground(HDC context);

    TForm& form;
    HWND window = nullptr;
    std::wstring caption;
    COLORREF colour = 0;
    bool systemColour = true; // the button face, until the description says otherwise
    HICON largeIcon = nullptr, smallIcon = nullptr;
};

