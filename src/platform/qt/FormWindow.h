#pragma once
// The Qt window behind a form, shared by the layer's own sources only.
#ifndef GREETING_QT_LAYER
#error "FormWindow.h is private to the Qt window layer"
#endif
#include "platform/Layer.h"

#include <QBackingStore>
#include <QColor>
#include <QWindow>

#include <memory>

class TQtFormWindow final : public QWindow, public TFormWindow {
public:
    explicit TQtFormWindow(TForm& form);

    void SetCaption(const std::string& caption) override;
    void SetColour(const std::string& colour) override;
    void SetIcon(const std::string& resourceName) override;
    void Create(const TBounds& bounds) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void Invalidate() override;
    bool CanDraw() const override;
    void BeforeDrawing() override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    void Destroy() override { destroy(); }

    // Turns the window into one that shows the description's background
    // colour, for when no GL context can be had.
    void ShowBackgroundColour();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FitOuterFrame();
    void PaintBackground();
    void WriteLegacyTitle();
    static QEvent::Type PaintRequest();

    TForm& form;
    TBounds bounds;
    QColor backgroundColour;
    bool frameFitted = false;
    bool paintPending = false;
    std::unique_ptr<QBackingStore> backingStore;
};
